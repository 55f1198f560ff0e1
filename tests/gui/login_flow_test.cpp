// The login as the user drives it, against the sandbox: the button and the Enter keys, the
// captcha prompt, the caption of 分组框1, the site list refilled after every attempt, and
// closing the window in the middle of a captcha wait.
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "gui/login_flow.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/app_test_support.h"
#include "platform/site_list.h"
#include "support/sandbox_process.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::Control;
using test::SandboxProcess;
using test::TempSettings;

const QString kLoggedOut = QStringLiteral("帐号登录（未登录）");
const QStringList kSandboxSites = {"www.example-a.com", "http://shop.example-b.cn/",
                                   "empty.example-c.net", "more.example-d.org",
                                   "fewer.example-e.org"};

// Steps that run one after the other while the UI thread is busy in a login (each is polled
// every 20 ms until it returns true), as a user would act during the captcha wait. A script that
// does not finish in time fails the test and closes the window, which ends any captcha wait.
class UserScript final {
  public:
    // Polls start only once the event loop runs, which in these tests happens inside the click
    // that starts the login. So a script must be built before that call. The 20000 ms limit is
    // counted from construction for the whole script, not for each step.
    UserScript(QWidget* window, std::vector<std::function<bool()>> steps)
        : window_(window), steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(20);
        clock_.start();
    }
    // This is also true after a timeout, because Poll then jumps next_ to the end. A timed-out
    // script reads as finished, and the failure is reported only through ADD_FAILURE.
    bool Finished() const { return next_ == steps_.size(); }

  private:
    void Poll() {
        if (Finished()) {
            return;
        }
        // Closing the window ends any captcha wait. The login call that blocks the test can then
        // return and the test can go on to fail, instead of hanging.
        if (clock_.elapsed() > kLimitMs) {
            ADD_FAILURE() << "step " << next_ << " of the user script did not finish";
            next_ = steps_.size();
            window_->close();
        } else if (steps_[next_]()) {
            ++next_;
        }
    }
    static constexpr int kLimitMs = 20000;
    QWidget* window_;
    std::vector<std::function<bool()>> steps_;
    // The index of the step to run next. It equals steps_.size() when all steps are done or the
    // limit was hit.
    size_t next_ = 0;
    // A member, so the polls stop when the script goes out of scope. The timeout lambda captures
    // this and must not outlive the object.
    QTimer timer_;
    QElapsedTimer clock_;
};

// A sandbox of its own per test: the engine keeps a process-wide cookie store (for requests
// without a cookie text), so the sessions of an earlier test must be unknown to this one's
// platform.
class LoginFlowTest : public ::testing::Test {
  protected:
    // The sandbox is started first because its endpoints go into globals_ before the window is
    // built on them. If the start fails, the ASSERT leaves SetUp before any window exists.
    void SetUp() override {
        sandbox_ = std::make_unique<SandboxProcess>();
        ASSERT_TRUE(sandbox_->Started()) << sandbox_->Error();
        globals_.settingsPath = settings_.path();
        globals_.endpoints = sandbox_->Endpoints();
        window_ = std::make_unique<MainWindow>(globals_);
        window_->ShowAtHome();
    }
    // The window goes before the sandbox, so nothing of the window still talks to a stopped
    // process. Resetting a window a test has already reset does nothing.
    void TearDown() override {
        window_.reset();
        sandbox_.reset();
    }

    QLineEdit* Edit(const char* name) { return Control<QLineEdit>(window_.get(), name); }
    QPushButton* LoginButton() { return Control<QPushButton>(window_.get(), "按钮_登录"); }
    QLabel* Picture() { return Control<QLabel>(window_.get(), "图片框_验证码"); }
    QComboBox* Sites() { return Control<QComboBox>(window_.get(), "组合框_域名"); }
    QString Caption() { return Control<QGroupBox>(window_.get(), "分组框1")->title(); }
    // A null pixmap on the captcha label means no captcha picture is on screen.
    bool PictureShown() { return !Picture()->pixmap().isNull(); }

    void TypeAccount(const QString& account, const QString& password) {
        Edit("编辑框_帐号")->setText(account);
        Edit("编辑框_密码")->setText(password);
    }
    void ClickLogin() { QTest::mouseClick(LoginButton(), Qt::LeftButton); }

    QStringList SiteItems() {
        QStringList items;
        for (int i = 0; i < Sites()->count(); ++i) {
            items << Sites()->itemText(i);
        }
        return items;
    }

    std::unique_ptr<SandboxProcess> sandbox_;
    TempSettings settings_;
    Globals globals_;
    std::unique_ptr<MainWindow> window_;
};

// In this file the click returns only after the whole login has run, so the checks can follow it
// at once. Each successful login makes one site request, hence 2 for the two accounts.
TEST_F(LoginFlowTest, LoginWithoutCaptchaShowsTheAccountAndListsTheSites) {
    const QString accounts[] = {QStringLiteral("demo"), QStringLiteral("测试帐号")};
    for (const QString& account : accounts) {
        TypeAccount(account, QStringLiteral("secret"));
        ClickLogin();
        EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：") + account + QStringLiteral("）"));
        EXPECT_EQ(SiteItems(), kSandboxSites);
        EXPECT_EQ(Sites()->currentIndex(), 0);
        EXPECT_TRUE(LoginButton()->isEnabled());
        EXPECT_NE(globals_.AccountSession.find("BDUSS="), std::string::npos);
        EXPECT_FALSE(PictureShown());
    }
    EXPECT_EQ(sandbox_->Count("sites"), 2);
}

// The stale items show that even a failed login makes a site request (count 1) and replaces the
// list. Here the result is empty, with no current item (index -1).
TEST_F(LoginFlowTest, FailedLoginShowsLoggedOutAndStillRefillsTheSiteList) {
    Sites()->addItems({"stale-a", "stale-b"});
    TypeAccount(QStringLiteral("demo"), QStringLiteral("wrong"));
    ClickLogin();
    EXPECT_EQ(Caption(), kLoggedOut);
    EXPECT_EQ(sandbox_->Count("sites"), 1);
    EXPECT_EQ(Sites()->count(), 0);
    EXPECT_EQ(Sites()->currentIndex(), -1);
    EXPECT_TRUE(LoginButton()->isEnabled());
}

// After a success, a failed attempt shows "not logged in" while the session of the earlier
// login may still list the sites: the list follows the session, the caption the attempt.
TEST_F(LoginFlowTest, CaptionFollowsTheLastAttemptAndTheListTheSession) {
    // A successful login followed by one with the wrong password. Both clicks make a site request,
    // so the count is 2.
    TypeAccount(QStringLiteral("demo"), QStringLiteral("secret"));
    ClickLogin();
    TypeAccount(QStringLiteral("demo"), QStringLiteral("wrong"));
    ClickLogin();
    EXPECT_EQ(Caption(), kLoggedOut);
    EXPECT_EQ(sandbox_->Count("sites"), 2);
    // The expected items are fetched again with the session still in globals_ after the failed
    // attempt. The combo must match what that session lists. This fetch is itself a third site
    // request, made after the count check above.
    const std::vector<std::string> expected =
        SiteComboItems(FetchSiteList(globals_.endpoints, globals_.AccountSession));
    ASSERT_EQ(Sites()->count(), static_cast<int>(expected.size()));
    for (int i = 0; i < Sites()->count(); ++i) {
        EXPECT_EQ(fromQt(Sites()->itemText(i)), expected[i]);
    }
}

TEST_F(LoginFlowTest, EnterInThePasswordBoxLogsIn) {
    TypeAccount(QStringLiteral("demo"), QStringLiteral("secret"));
    QTest::keyClick(Edit("编辑框_密码"), Qt::Key_Return);
    EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：demo）"));
    EXPECT_EQ(SiteItems(), kSandboxSites);
    EXPECT_EQ(sandbox_->Count("login"), 1);
}

TEST_F(LoginFlowTest, CaptchaRoundWaitsForEnterThenClearsBoxAndPicture) {
    TypeAccount(QStringLiteral("captcha"), QStringLiteral("secret"));
    QLineEdit* captchaBox = Edit("编辑框_验证码");
    QElapsedTimer sinceEnter;
    bool disabledWhileWaiting = false;
    bool sawWrongAnswerPrompt = false;
    QElapsedTimer typed;
    // The steps run in order inside the login started by ClickLogin below. Wait for the picture,
    // give a wrong answer, see the box emptied, see a new picture, type the right answer, and
    // press Enter only after 1.5 s.
    UserScript user(window_.get(),
                    {
                        [&] { return PictureShown(); },
                        [&] {
                            // Read during the captcha wait: the button must be greyed out while
                            // the login waits for an answer.
                            disabledWhileWaiting = !LoginButton()->isEnabled();
                            QTest::keyClicks(captchaBox,
                                             QStringLiteral("0000"));  // a wrong answer first
                            QTest::keyClick(captchaBox, Qt::Key_Return);
                            return true;
                        },
                        [&] { return captchaBox->text().isEmpty(); },
                        [&] {  // the rejected answer brings a new prompt
                            sawWrongAnswerPrompt = PictureShown();
                            return sawWrongAnswerPrompt;
                        },
                        [&] {
                            QTest::keyClicks(captchaBox, toQt(sandbox_->CaptchaAnswer()));
                            typed.start();
                            return true;
                        },
                        [&] {  // nothing goes on before Enter
                            // The right answer has been typed, but Enter has not been pressed. For
                            // 1.5 s nothing may be sent: the login count stays at 2 (the first try
                            // and the wrong answer) and the picture stays.
                            if (typed.elapsed() < 1500) {
                                return false;
                            }
                            EXPECT_EQ(sandbox_->Count("login"), 2);
                            EXPECT_TRUE(PictureShown());
                            QTest::keyClick(captchaBox, Qt::Key_Return);
                            sinceEnter.start();
                            return true;
                        },
                    });
    ClickLogin();
    // All steps ran before the login returned. A script cut by its limit would also read as
    // finished, but would have added a failure.
    EXPECT_TRUE(user.Finished());
    EXPECT_TRUE(disabledWhileWaiting);
    EXPECT_TRUE(sawWrongAnswerPrompt);
    // This measures from the Enter of the last step to the return of ClickLogin.
    EXPECT_LT(sinceEnter.elapsed(), 2000) << "the answer is picked up within about a second";
    EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：captcha）"));
    EXPECT_TRUE(captchaBox->text().isEmpty());
    EXPECT_FALSE(PictureShown());
    EXPECT_EQ(SiteItems(), kSandboxSites);
    // There are three login requests: the first try, the wrong answer and the right one.
    EXPECT_EQ(sandbox_->Count("login"), 3);
}

TEST_F(LoginFlowTest, EnterInThePasswordBoxDuringACaptchaWaitStartsNoSecondLogin) {
    TypeAccount(QStringLiteral("captcha"), QStringLiteral("secret"));
    QLineEdit* captchaBox = Edit("编辑框_验证码");
    QElapsedTimer pressed;
    auto answer = [&] {
        QTest::keyClicks(captchaBox, toQt(sandbox_->CaptchaAnswer()));
        QTest::keyClick(captchaBox, Qt::Key_Return);
        return true;
    };
    // Posted, so that a wrongly started second login would not block the script itself.
    auto pressEnterAndClick = [&] {
        // The presses are posted so they run on a later event pass, outside the script's poll.
        QTimer::singleShot(0, [&] {
            QTest::keyClick(Edit("编辑框_密码"), Qt::Key_Return);
            QTest::mouseClick(LoginButton(), Qt::LeftButton);
            pressed.start();
        });
        return true;
    };
    auto checkNoSecondLogin = [&] {
        // Counts are checked 300 ms after the presses. A token count of 1 and a login count of 1
        // mean neither Enter nor the click started a second login during the wait.
        if (!pressed.isValid() || pressed.elapsed() < 300) {
            return false;
        }
        EXPECT_EQ(sandbox_->Count("token"), 1);
        EXPECT_EQ(sandbox_->Count("login"), 1);
        return true;
    };
    UserScript user(window_.get(), {[&] { return PictureShown(); }, pressEnterAndClick,
                                    checkNoSecondLogin, answer});
    ClickLogin();
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：captcha）"));
    // There are two login requests: the one that brought the captcha and the answered one. There
    // is one site request because only one login ran to its end.
    EXPECT_EQ(sandbox_->Count("login"), 2);
    EXPECT_EQ(sandbox_->Count("sites"), 1);

    // Afterwards Enter in the password box logs in again.
    UserScript again(window_.get(), {[&] { return PictureShown(); }, answer});
    QTest::keyClick(Edit("编辑框_密码"), Qt::Key_Return);
    EXPECT_TRUE(again.Finished());
    // The captcha-code count is 2, one per captcha round across the two logins.
    EXPECT_EQ(sandbox_->Count("captcha-code"), 2);
    EXPECT_EQ(sandbox_->Count("sites"), 2);
}

TEST_F(LoginFlowTest, EnterInTheCaptchaBoxWithoutAPromptOnlySetsTheFlag) {
    // With no login waiting, Enter in the captcha box only raises the flag, to 1, and sends no
    // request.
    QTest::keyClick(Edit("编辑框_验证码"), Qt::Key_Return);
    EXPECT_EQ(globals_.CaptchaAnswered, 1);
    EXPECT_EQ(sandbox_->Requests().size(), 0u);
    // The next prompt clears the flag before it waits: the login still waits for Enter.
    TypeAccount(QStringLiteral("captcha"), QStringLiteral("secret"));
    QElapsedTimer shown;
    UserScript user(window_.get(), {
                                       [&] {
                                           // The clock starts on the first poll that sees the
                                           // picture. The step then holds for 1200 ms: had the old
                                           // flag counted as an answer, the login would have gone
                                           // on in that time.
                                           if (PictureShown() && !shown.isValid()) {
                                               shown.start();
                                           }
                                           return shown.isValid() && shown.elapsed() > 1200;
                                       },
                                       [&] {
                                           // Still one login request after the wait, so the old
                                           // flag was not taken as an answer.
                                           EXPECT_EQ(sandbox_->Count("login"), 1);
                                           QTest::keyClicks(Edit("编辑框_验证码"),
                                                            toQt(sandbox_->CaptchaAnswer()));
                                           QTest::keyClick(Edit("编辑框_验证码"), Qt::Key_Return);
                                           return true;
                                       },
                                   });
    ClickLogin();
    EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：captcha）"));
}

// Closing the window while the login waits for a captcha answer ends the wait at once: the
// handler returns without a site request, and the application's loop ends.
TEST_F(LoginFlowTest, ClosingDuringTheCaptchaWaitEndsTheProgramAtOnce) {
    TypeAccount(QStringLiteral("captcha"), QStringLiteral("secret"));
    QElapsedTimer sinceClose;
    UserScript user(window_.get(), {
                                       [&] { return PictureShown(); },
                                       [&] {
                                           sinceClose.start();
                                           window_->close();
                                           return true;
                                       },
                                   });
    QObject::connect(window_.get(), &MainWindow::closed, qApp, &QCoreApplication::quit);
    // The click is posted so the login starts inside exec below, where the script's polls and the
    // close can run.
    QTimer::singleShot(0, LoginButton(), &QPushButton::click);
    // This guard makes exec return 1, so a close that does not end the wait fails the EXPECT
    // instead of hanging the test.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });  // a hang fails, not blocks
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(user.Finished());
    EXPECT_LT(sinceClose.elapsed(), 1500);
    EXPECT_EQ(sandbox_->Count("sites"), 0);
    // There is one login request, the one that brought the captcha, and no site request after the
    // close.
    EXPECT_EQ(sandbox_->Count("login"), 1);
    // The window is destroyed after the loop has ended. TearDown's later reset of the empty
    // pointer does nothing.
    window_.reset();  // the window goes after the loop, as at program end
}

TEST(FillSiteCombo, ReplacesTheItemsAndSelectsTheFirst) {
    // The lines are split on CRLF. A trailing CRLF adds no item, an empty inner line stays as an
    // empty item, a last line without CRLF is kept, and Gbk bytes are decoded. Each case starts
    // from two old items with the second one selected.
    const std::pair<std::string, QStringList> cases[] = {
        {"a.com\r\nb.com\r\nc.com\r\n", {"a.com", "b.com", "c.com"}}, {"", {}},
        {"a.com\r\n\r\nb.com\r\n", {"a.com", "", "b.com"}},           {"last.com", {"last.com"}},
        {Gbk(u8"中文.com\r\n"), {QStringLiteral("中文.com")}},
    };
    for (const auto& [list, items] : cases) {
        QComboBox combo;
        combo.addItems({"old-1", "old-2"});
        combo.setCurrentIndex(1);
        FillSiteCombo(&combo, list);
        QStringList shown;
        for (int i = 0; i < combo.count(); ++i) {
            shown << combo.itemText(i);
        }
        EXPECT_EQ(shown, items) << list;
        EXPECT_EQ(combo.currentIndex(), items.isEmpty() ? -1 : 0) << list;
    }
}

// Paints a plain 30 x 12 image and encodes it into bytes in `format` through an in-memory buffer.
// The result of the save is not checked.
std::string Encoded(const char* format) {
    QImage image(30, 12, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

TEST(ShowPictureBytes, PngJpegAndGifShownOtherBytesClearThePicture) {
    // The smallest GIF: 1 x 1 pixel (Qt reads GIF but cannot write it).
    const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        43);
    const std::tuple<const char*, std::string, QSize> cases[] = {
        {"png", Encoded("PNG"), {30, 12}},
        {"jpeg", Encoded("JPEG"), {30, 12}},
        {"gif", gif, {1, 1}},
        {"garbage", "not a picture at all", {0, 0}},
        {"empty", "", {0, 0}},
        {"cut png", Encoded("PNG").substr(0, 20), {0, 0}},
    };
    // Each label starts with a 5 x 5 picture, so a case whose bytes cannot be read must leave a
    // null pixmap rather than the earlier picture.
    for (const auto& [name, bytes, size] : cases) {
        QLabel picture;
        picture.setPixmap(QPixmap(5, 5));  // an earlier picture
        ShowPictureBytes(&picture, bytes);
        EXPECT_EQ(picture.pixmap().size(), size) << name;
        EXPECT_EQ(picture.pixmap().isNull(), size.isEmpty()) << name;
    }
}

// A 10 ms ticker must fire at least 5 times in a 200 ms wait, which shows events run during it.
// The 1000 ms bound keeps the wait from running far past its time.
TEST(WaitWithEvents, ProcessesEventsForAtLeastTheTimeGivenOrUntilStopped) {
    int fired = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&fired] { ++fired; });
    ticker.start(10);
    QElapsedTimer clock;
    clock.start();
    WaitWithEvents(200);
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_GE(fired, 5) << "events were processed during the wait";

    bool stop = false;
    // The flag is set by a timer after 50 ms, and it can only fire if the wait keeps processing
    // events. The wait must then return well before its 5000 ms.
    QTimer::singleShot(50, [&stop] { stop = true; });
    clock.restart();
    WaitWithEvents(5000, &stop);
    EXPECT_LT(clock.elapsed(), 1000);
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
