// The login as the user drives it, against the sandbox: the button and the Enter keys, the
// captcha prompt, the caption of 分组框1, the site list and the status line; the window live
// while a login runs; a failed login that leaves nothing of an earlier one; closing the window
// in the middle of a login.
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
#include <iostream>
#include <memory>

#include "gui/app_test_support.h"
#include "gui/login_controller.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "support/sandbox_process.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::Control;
using test::SandboxOptions;
using test::SandboxProcess;
using test::TempSettings;

constexpr int kHangGuardMs = 20000;  // only a hang takes this long
const QString kLoggedOut = QStringLiteral("帐号登录（未登录）");
const QString kLoggingIn = QStringLiteral("正在登录…");
const QString kCaptchaPrompt = QStringLiteral("请输入图中的验证码后按回车");
const QString kWrongCaptchaPrompt = QStringLiteral("验证码不对，请输入新图中的验证码后按回车");
const QStringList kSandboxSites = {"www.example-a.com", "http://shop.example-b.cn/",
                                   "empty.example-c.net", "more.example-d.org",
                                   "fewer.example-e.org"};

// The value of one cookie in a cookie text ("" when it is not there).
std::string CookieValue(const std::string& cookies, const std::string& name) {
    for (size_t at = 0; at < cookies.size();) {
        const size_t end = std::min(cookies.find(';', at), cookies.size());
        const std::string pair = cookies.substr(at, end - at);
        if (pair.rfind(name + "=", 0) == 0) {
            return pair.substr(name.size() + 1);
        }
        at = end + 1;
    }
    return "";
}

// A sandbox of its own per test (the engine keeps a process-wide cookie store for requests
// without a cookie text, so the sessions of an earlier test must be unknown to this one's
// platform), and the main window on it.
class LoginControllerTest : public ::testing::Test {
  protected:
    void SetUp() override { Start({}); }
    void TearDown() override {
        window_.reset();
        sandbox_.reset();
    }
    void Start(const SandboxOptions& options) {
        window_.reset();
        sandbox_ = std::make_unique<SandboxProcess>(options);
        ASSERT_TRUE(sandbox_->Started()) << sandbox_->Error();
        globals_ = std::make_unique<Globals>();
        globals_->settingsPath = settings_.path();
        globals_->endpoints = sandbox_->Endpoints();
        window_ = std::make_unique<MainWindow>(*globals_);
        window_->ShowAtHome();
    }

    QLineEdit* Edit(const char* name) { return Control<QLineEdit>(window_.get(), name); }
    QLineEdit* CaptchaBox() { return Edit("编辑框_验证码"); }
    QPushButton* LoginButton() { return Control<QPushButton>(window_.get(), "按钮_登录"); }
    QLabel* Picture() { return Control<QLabel>(window_.get(), "图片框_验证码"); }
    QComboBox* Sites() { return Control<QComboBox>(window_.get(), "组合框_域名"); }
    QString Caption() { return Control<QGroupBox>(window_.get(), "分组框1")->title(); }
    QString Status() { return Control<QLabel>(window_.get(), "标签_状态")->text(); }
    bool PictureShown() { return !Picture()->pixmap().isNull(); }
    bool Running() { return window_->loginController().running(); }

    void TypeAccount(const QString& account, const QString& password) {
        Edit("编辑框_帐号")->setText(account);
        Edit("编辑框_密码")->setText(password);
    }
    void ClickLogin() { QTest::mouseClick(LoginButton(), Qt::LeftButton); }
    void Answer(const QString& text) {
        QTest::keyClicks(CaptchaBox(), text);
        QTest::keyClick(CaptchaBox(), Qt::Key_Return);
    }
    bool WaitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, kHangGuardMs);
    }
    void WaitForLoginEnd() {
        ASSERT_TRUE(WaitFor([this] { return !Running(); }));
    }
    // Once the window has handled what it was given, the login still waits for its captcha
    // answer (an answer given would end that wait at once) and has sent `logins` requests.
    void ExpectStillWaitingForCaptcha(long long logins) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(WaitFor([this] { return window_->loginController().waitingForCaptcha(); }))
            << "the login went on without Enter";
        EXPECT_EQ(sandbox_->Count("login"), logins) << "nothing goes on before Enter";
        EXPECT_TRUE(PictureShown());
    }
    void LogIn(const QString& account, const QString& password) {
        TypeAccount(account, password);
        ClickLogin();
        WaitForLoginEnd();
    }

    QStringList SiteItems() {
        QStringList items;
        for (int i = 0; i < Sites()->count(); ++i) {
            items << Sites()->itemText(i);
        }
        return items;
    }

    // Both sides of a logged-out window: no session, no sites, the logged-out caption.
    void ExpectLoggedOut() {
        EXPECT_FALSE(globals_->HasSession());
        EXPECT_EQ(globals_->AccountSession, "");
        EXPECT_EQ(globals_->AccountName, "");
        EXPECT_EQ(Caption(), kLoggedOut);
        EXPECT_EQ(Sites()->count(), 0);
        EXPECT_EQ(Sites()->currentIndex(), -1);
    }

    TempSettings settings_;
    std::unique_ptr<SandboxProcess> sandbox_;
    std::unique_ptr<Globals> globals_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(LoginControllerTest, LoginWithoutCaptchaShowsTheAccountAndListsTheSites) {
    const QString accounts[] = {QStringLiteral("demo"), QStringLiteral("测试帐号")};
    for (const QString& account : accounts) {
        TypeAccount(account, QStringLiteral("secret"));
        ClickLogin();
        EXPECT_EQ(Status(), kLoggingIn);
        EXPECT_FALSE(LoginButton()->isEnabled());
        WaitForLoginEnd();
        EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：") + account + QStringLiteral("）"));
        EXPECT_EQ(SiteItems(), kSandboxSites);
        EXPECT_EQ(Sites()->currentIndex(), 0);
        EXPECT_TRUE(LoginButton()->isEnabled());
        EXPECT_NE(globals_->AccountSession.find("BDUSS="), std::string::npos);
        EXPECT_TRUE(globals_->HasSession());
        EXPECT_EQ(Status(), QStringLiteral("登录成功：5 个站点"));
        EXPECT_FALSE(PictureShown());
    }
    EXPECT_EQ(sandbox_->Count("sites"), 2);
}

// Against a slow account service the window keeps handling events while the login runs, and
// neither the button nor Enter starts a second login.
TEST_F(LoginControllerTest, WhileALoginRunsTheWindowIsLiveAndIgnoresAnotherStart) {
    SandboxOptions slow;
    slow.extraArgs = {"--delay", "account=400"};
    Start(slow);
    int ticksWhileRunning = 0;  // a login that held the window up would leave none
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [this, &ticksWhileRunning] { ticksWhileRunning += Running() ? 1 : 0; });
    ticker.start(10);
    TypeAccount(QStringLiteral("demo"), QStringLiteral("secret"));
    ClickLogin();
    EXPECT_EQ(Status(), kLoggingIn);
    Edit("编辑框_帐号")->setText(QStringLiteral("typed-meanwhile"));  // not the account sent
    QTest::keyClick(Edit("编辑框_密码"), Qt::Key_Return);
    window_->loginController().OnLoginClicked();  // as a click on a button that is not greyed out
    WaitForLoginEnd();
    EXPECT_GT(ticksWhileRunning, 0) << "the window's events wait for the login";
    EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：demo）"));
    EXPECT_EQ(globals_->AccountName, "demo");
    EXPECT_EQ(sandbox_->Count("token"), 1);
    EXPECT_EQ(sandbox_->Count("login"), 1);
    EXPECT_EQ(sandbox_->Count("sites"), 1);
}

TEST_F(LoginControllerTest, EnterInThePasswordBoxLogsIn) {
    TypeAccount(QStringLiteral("demo"), QStringLiteral("secret"));
    QTest::keyClick(Edit("编辑框_密码"), Qt::Key_Return);
    WaitForLoginEnd();
    EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：demo）"));
    EXPECT_EQ(SiteItems(), kSandboxSites);
    EXPECT_EQ(sandbox_->Count("login"), 1);
}

TEST_F(LoginControllerTest, CaptchaRoundWaitsForEnterThenClearsBoxAndPicture) {
    TypeAccount(QStringLiteral("captcha"), QStringLiteral("secret"));
    ClickLogin();
    ASSERT_TRUE(WaitFor([this] { return PictureShown(); }));
    EXPECT_EQ(Status(), kCaptchaPrompt);
    EXPECT_EQ(CaptchaBox()->placeholderText(), QStringLiteral("验证码"));
    EXPECT_FALSE(LoginButton()->isEnabled());
    ExpectLoggedOut();

    Answer(QStringLiteral("0000"));  // a wrong answer first
    EXPECT_TRUE(CaptchaBox()->text().isEmpty());
    EXPECT_FALSE(PictureShown());
    EXPECT_EQ(Status(), kLoggingIn);
    ASSERT_TRUE(WaitFor([this] { return PictureShown(); })) << "a new picture for a new try";
    EXPECT_EQ(Status(), kWrongCaptchaPrompt);
    ExpectLoggedOut();

    QTest::keyClicks(CaptchaBox(), toQt(sandbox_->CaptchaAnswer()));
    ExpectStillWaitingForCaptcha(2);
    QTest::keyClick(CaptchaBox(), Qt::Key_Return);
    WaitForLoginEnd();
    EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：captcha）"));
    EXPECT_TRUE(CaptchaBox()->text().isEmpty());
    EXPECT_TRUE(CaptchaBox()->placeholderText().isEmpty());
    EXPECT_FALSE(PictureShown());
    EXPECT_EQ(SiteItems(), kSandboxSites);
    EXPECT_EQ(sandbox_->Count("login"), 3);
}

TEST_F(LoginControllerTest, EnterInTheCaptchaBoxWithoutAPromptOnlySetsTheFlag) {
    QTest::keyClick(CaptchaBox(), Qt::Key_Return);
    EXPECT_EQ(globals_->CaptchaAnswered, 1);
    EXPECT_EQ(sandbox_->Requests().size(), 0u);
    // The next prompt clears the flag: the login still waits for Enter.
    TypeAccount(QStringLiteral("captcha"), QStringLiteral("secret"));
    ClickLogin();
    ASSERT_TRUE(WaitFor([this] { return PictureShown(); }));
    EXPECT_EQ(globals_->CaptchaAnswered, 0);
    ExpectStillWaitingForCaptcha(1);
    Answer(toQt(sandbox_->CaptchaAnswer()));
    WaitForLoginEnd();
    EXPECT_EQ(Caption(), QStringLiteral("帐号登录（已登录：captcha）"));
}

// Logged in as one account, then an attempt as another that fails: nothing of the first
// session is left (no cookie text, no sites, the logged-out caption), the status line says
// why, and no request from the second attempt on carries the first account's session.
TEST_F(LoginControllerTest, AFailedLoginAfterASuccessLeavesNoSessionAndSaysWhy) {
    enum class Failure { UnknownAccount, WrongPassword, WrongCaptcha, AccountServiceStopped };
    const std::pair<const char*, Failure> cases[] = {
        {"unknown account", Failure::UnknownAccount},
        {"wrong password", Failure::WrongPassword},
        {"wrong captcha", Failure::WrongCaptcha},
        {"account service stopped", Failure::AccountServiceStopped}};
    for (const auto& [name, failure] : cases) {
        SCOPED_TRACE(name);
        Start({});
        // Twice: the second login reuses the token and goes without a cookie text of its own,
        // so the engine's own cookie store takes the session's cookies too.
        LogIn(QStringLiteral("demo"), QStringLiteral("secret"));
        LogIn(QStringLiteral("demo"), QStringLiteral("secret"));
        const std::string firstSession = CookieValue(globals_->AccountSession, "BDUSS");
        ASSERT_FALSE(firstSession.empty());
        ASSERT_EQ(Sites()->count(), kSandboxSites.size());
        const long long lastOfFirst = sandbox_->Requests().back().seq;
        const long long siteRequests = sandbox_->Count("sites");

        switch (failure) {
            case Failure::UnknownAccount:
                LogIn(QStringLiteral("nobody-here"), QStringLiteral("secret"));
                EXPECT_EQ(Status(), QStringLiteral("登录失败：帐号不存在（错误号 2）"));
                break;
            case Failure::WrongPassword:
                LogIn(QStringLiteral("测试帐号"), QStringLiteral("wrong"));
                EXPECT_EQ(Status(), QStringLiteral("登录失败：密码不对（错误号 7）"));
                break;
            case Failure::WrongCaptcha:
                TypeAccount(QStringLiteral("captcha"), QStringLiteral("secret"));
                ClickLogin();
                ASSERT_TRUE(WaitFor([this] { return PictureShown(); }));
                Answer(QStringLiteral("0000"));
                ASSERT_TRUE(WaitFor([this] { return Status() == kWrongCaptchaPrompt; }));
                break;
            case Failure::AccountServiceStopped:
                ASSERT_TRUE(sandbox_->SetService("account", false));
                LogIn(QStringLiteral("测试帐号"), QStringLiteral("secret"));
                // The engine's reason in Chinese.
                EXPECT_EQ(Status(),
                          QStringLiteral("登录失败：帐号服务没有回应（没有回应：连接被拒绝）"));
                break;
        }
        ExpectLoggedOut();
        EXPECT_EQ(sandbox_->Count("sites"), siteRequests) << "no site list without a session";
        for (const test::SandboxRecord& record : sandbox_->Requests()) {
            if (record.seq > lastOfFirst) {
                EXPECT_EQ(record.Header("Cookie").find(firstSession), std::string::npos)
                    << record.kind << " " << record.Header("Cookie");
            }
        }
    }
}

// Replies that never end are dropped at their caps, and the status line says which.
TEST_F(LoginControllerTest, AnEndlessReplyIsCutAndTheStatusLineSaysSo) {
    Start({});
    ASSERT_TRUE(sandbox_->SetFault("token=endless"));
    LogIn(QStringLiteral("demo"), QStringLiteral("secret"));
    EXPECT_EQ(Status(),
              QStringLiteral("登录失败：帐号服务的回复过大，已放弃（reply larger than 1 MiB）"));
    ASSERT_TRUE(sandbox_->SetFault("token=none"));
    ASSERT_TRUE(sandbox_->SetFault("sites=endless"));
    LogIn(QStringLiteral("demo"), QStringLiteral("secret"));
    EXPECT_EQ(Status(), QStringLiteral("登录成功，但未取到站点列表（reply larger than 8 MiB）"));
}

// Closing the window at any moment of a login ends the program promptly: the login stops,
// its request in flight is aborted, its thread is joined, and nothing more is sent.
TEST_F(LoginControllerTest, ClosingDuringALoginEndsTheProgramPromptly) {
    enum class Moment { CaptchaWait, SlowAccountService };
    for (const Moment moment : {Moment::CaptchaWait, Moment::SlowAccountService}) {
        const bool slow = moment == Moment::SlowAccountService;
        SCOPED_TRACE(slow ? "slow account service" : "captcha wait");
        SandboxOptions options;
        if (slow) {
            options.extraArgs = {"--delay", "account=3000"};
        }
        Start(options);
        TypeAccount(QStringLiteral("captcha"), QStringLiteral("secret"));
        ClickLogin();
        if (slow) {
            // The token request has reached the account service, which holds it up.
            ASSERT_TRUE(WaitFor([this] { return sandbox_->Count("arrived") >= 1; }));
        } else {
            ASSERT_TRUE(WaitFor([this] { return PictureShown(); }));
        }
        ASSERT_TRUE(Running());
        QElapsedTimer sinceClose;
        QObject::connect(window_.get(), &MainWindow::closed, qApp, &QCoreApplication::quit);
        QTimer::singleShot(0, [&] {
            sinceClose.start();
            window_->close();
        });
        QTimer::singleShot(kHangGuardMs, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(QApplication::exec(), 0);
        window_.reset();  // the window goes after the loop, as at program end: joins the login
        const qint64 ms = sinceClose.elapsed();
        std::cout << "close to joined login thread (" << (slow ? "slow service" : "captcha wait")
                  << "): " << ms << " ms\n";
        EXPECT_EQ(sandbox_->Count("login"), slow ? 0 : 1);
        EXPECT_EQ(sandbox_->Count("sites"), 0);
    }
}

TEST(FillSiteCombo, ReplacesTheItemsAndSelectsTheFirst) {
    const std::pair<std::string, QStringList> cases[] = {
        {"a.com\r\nb.com\r\nc.com\r\n", {"a.com", "b.com", "c.com"}}, {"", {}},
        {"a.com\r\n\r\nb.com\r\n", {"a.com", "", "b.com"}},           {"last.com", {"last.com"}},
        {Gb18030(u8"中文.com\r\n"), {QStringLiteral("中文.com")}},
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
    for (const auto& [name, bytes, size] : cases) {
        QLabel picture;
        picture.setPixmap(QPixmap(5, 5));  // an earlier picture
        ShowPictureBytes(&picture, bytes);
        EXPECT_EQ(picture.pixmap().size(), size) << name;
        EXPECT_EQ(picture.pixmap().isNull(), size.isEmpty()) << name;
    }
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
