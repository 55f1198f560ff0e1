/*
 * Runs a login on a thread of its own while the window stays live. OnLoginClicked drops the
 * current session, copies the inputs and starts a jthread that calls RunLogin. When the login
 * needs a captcha, the worker posts the picture to the window's thread through context_ and blocks
 * in answer_ until OnCaptchaEnter gives the typed answer. The worker's last step posts the outcome
 * to OnLoginEnded, which joins it and shows the session, the caption and the sites, or the failure
 * text. Abandon and Stop end the login through its stop token, and abandoned_ makes every later
 * posted call do nothing.
 */
#include "gui/login_controller.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "gui/qt_text.h"
#include "gui/reason_text.h"
#include "gui/window_state.h"
#include "platform/site_list.h"
#include "web/engine_cookies.h"

namespace brevink {
namespace {

const QString kLoggingIn = QStringLiteral("正在登录…");

}  // namespace

LoginController::LoginController(Globals& globals, const LoginControls& controls)
    : globals_(globals), controls_(controls) {
    // context_ as the receiver ties these connections to the controller's lifetime.
    QObject::connect(controls_.loginButton, &QPushButton::clicked, &context_,
                     [this] { OnLoginClicked(); });
    QObject::connect(controls_.password, &QLineEdit::returnPressed, &context_,
                     [this] { OnPasswordEnter(); });
    QObject::connect(controls_.captchaBox, &QLineEdit::returnPressed, &context_,
                     [this] { OnCaptchaEnter(); });
}

LoginController::~LoginController() {
    Stop();
}

void LoginController::OnLoginClicked() {
    // running_ makes a click or Enter during a login a no-op, and after Abandon no login starts.
    if (running_ || abandoned_) {
        return;
    }
    running_ = true;
    controls_.loginButton->setEnabled(false);
    // From here until a success there is no session, so a failed attempt leaves nothing of the
    // last login.
    DropSession();
    SetStatus(kLoggingIn);
    LoginRunInputs inputs;
    inputs.endpoints = globals_.endpoints;
    inputs.state = globals_.login;
    // account_ keeps the account as sent; OnLoginEnded shows it even if the box was edited
    // meanwhile.
    inputs.account = account_ = fromQt(controls_.account->text());
    inputs.password = fromQt(controls_.password->text());
    // The thread reads nothing of the window: it works on its inputs and posts what it has to
    // show to the window's thread.
    worker_ = std::jthread([this, inputs = std::move(inputs)](std::stop_token stop) mutable {
        // Runs on the worker: the picture is shown on the window's thread, and the worker blocks
        // in Wait until OnCaptchaEnter calls Give or a stop is requested.
        inputs.askCaptcha = [this, stop](const std::string& image, int refusedErrNo) {
            QMetaObject::invokeMethod(
                &context_, [this, image, refusedErrNo] { OnCaptchaWanted(image, refusedErrNo); },
                Qt::QueuedConnection);
            return answer_.Wait(stop);
        };
        const LoginRunOutcome outcome = RunLogin(std::move(inputs), stop);
        // The outcome is copied into the posted call, so nothing of the worker's stack is used
        // after it ends.
        QMetaObject::invokeMethod(
            &context_, [this, outcome] { OnLoginEnded(outcome); }, Qt::QueuedConnection);
    });
}

void LoginController::OnPasswordEnter() {
    OnLoginClicked();  // ignored while a login runs
}

void LoginController::OnCaptchaEnter() {
    // CaptchaAnswered is set on every Enter, even when no captcha is pending.
    globals_.CaptchaAnswered = 1;
    // Enter with no pending request does nothing more, e.g. a second Enter after the answer was
    // already given.
    if (!awaitingAnswer_) {
        return;
    }
    awaitingAnswer_ = false;
    const std::string answer = fromQt(controls_.captchaBox->text());
    controls_.captchaBox->clear();
    controls_.captchaBox->setPlaceholderText(QString());
    controls_.captchaPicture->clear();
    SetStatus(kLoggingIn);
    // Give comes last, after the box and picture are cleared, and lets the waiting worker resume.
    answer_.Give(answer);
}

void LoginController::Abandon() {
    abandoned_ = true;
    // request_stop only signals the token that RunLogin and answer_.Wait receive; Stop does the
    // waiting.
    worker_.request_stop();
}

void LoginController::Stop() {
    Abandon();
    // Not joinable when no login was started or OnLoginEnded already joined it.
    if (worker_.joinable()) {
        worker_.join();
    }
}

// A new attempt replaces the session whatever its outcome: nothing of the last one is left
// to be used meanwhile or after a failure, also not in the engine's own cookie store (a
// login that reuses its token goes without a cookie text, so its reply's cookies land there).
void LoginController::DropSession() {
    globals_.AccountSession.clear();
    globals_.AccountName.clear();
    ForgetEngineCookies();
    // Refills the site box from an empty list text.
    FillSiteCombo(controls_.siteCombo, "");
    controls_.loginGroup->setTitle(QStringLiteral("帐号登录（未登录）"));
}

void LoginController::OnCaptchaWanted(const std::string& image, int refusedErrNo) {
    // A captcha request posted before Abandon is ignored once abandoned.
    if (abandoned_) {
        return;
    }
    ShowPictureBytes(controls_.captchaPicture, image);
    controls_.captchaBox->setPlaceholderText(QStringLiteral("验证码"));
    globals_.CaptchaAnswered = 0;
    awaitingAnswer_ = true;
    // A refusal with the wrong-captcha error number tells the user the last answer was wrong.
    SetStatus(refusedErrNo == kErrNoWrongCaptcha
                  ? QStringLiteral("验证码不对，请输入新图中的验证码后按回车")
                  : QStringLiteral("请输入图中的验证码后按回车"));
}

void LoginController::OnLoginEnded(const LoginRunOutcome& outcome) {
    // The join is short: posting this call was the worker's last step.
    if (worker_.joinable()) {
        worker_.join();  // it posted this as its last step
    }
    running_ = false;
    // On a stop or abandon the button stays disabled and no login state is taken over.
    if (abandoned_ || outcome.stopped) {
        return;
    }
    // The login state is kept from every finished attempt, the failed ones too.
    globals_.login = outcome.state;
    controls_.loginButton->setEnabled(true);
    if (!outcome.loggedIn) {
        DropSession();
        SetStatus(LoginFailureText(outcome.report));
        return;
    }
    // The account the login sent, whatever the box holds by now.
    globals_.AccountSession = outcome.session;
    globals_.AccountName = account_;
    controls_.loginGroup->setTitle(QStringLiteral("帐号登录（已登录：") + toQt(account_) +
                                   QStringLiteral("）"));
    FillSiteCombo(controls_.siteCombo, outcome.siteList);
    // Counts what FillSiteCombo actually added, not the raw list text.
    const int sites = controls_.siteCombo->count();
    if (sites > 0) {
        SetStatus(QStringLiteral("登录成功：%1 个站点").arg(sites));
    } else if (!outcome.siteListFailure.empty()) {
        SetStatus(QStringLiteral("登录成功，但未取到站点列表（%1）")
                      .arg(QString::fromStdString(outcome.siteListFailure)));
    } else {
        SetStatus(QStringLiteral("登录成功，但未取到站点列表"));
    }
}

void LoginController::SetStatus(const QString& text) {
    controls_.status->setText(text);
}

QString LoginFailureText(const LoginReport& report) {
    // Checked in order: an oversized reply, then no reply, then the error number; e.g. a reply
    // with errNo 7 gives the wrong-password text.
    if (!report.oversized.empty()) {
        return QStringLiteral("登录失败：帐号服务的回复过大，已放弃（%1）")
            .arg(QString::fromStdString(report.oversized));
    }
    if (!report.replied) {
        const QString reason = ReasonText(QString::fromStdString(report.failure));
        return reason.isEmpty() ? QStringLiteral("登录失败：帐号服务没有回应")
                                : QStringLiteral("登录失败：帐号服务没有回应（%1）").arg(reason);
    }
    if (report.errNo == kErrNoWrongCaptcha || report.errNo == kErrNoCaptchaWanted) {
        return QStringLiteral("登录失败：验证码不对（错误号 %1）").arg(report.errNo);
    }
    if (report.errNo == kErrNoUnknownAccount) {
        return QStringLiteral("登录失败：帐号不存在（错误号 2）");
    }
    if (report.errNo == kErrNoWrongPassword) {
        return QStringLiteral("登录失败：密码不对（错误号 7）");
    }
    // Other non-negative numbers get the generic text; a negative one means the reply held no
    // login result.
    if (report.errNo >= 0) {
        return QStringLiteral("登录失败：帐号或密码不对（错误号 %1）").arg(report.errNo);
    }
    return QStringLiteral("登录失败：帐号服务的回复中没有登录结果");
}

std::string ChosenSite(const QComboBox* combo) {
    // currentIndex -1 (no item chosen) gives the empty string.
    return combo->currentIndex() >= 0 ? fromQt(combo->itemText(combo->currentIndex())) : "";
}

void FillSiteCombo(QComboBox* combo, const std::string& siteList) {
    combo->clear();
    for (const std::string& site : SiteComboItems(siteList)) {
        combo->addItem(toQt(site));
    }
    // The first item is chosen first, so it stays chosen when SelectRememberedSite finds no match.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    SelectRememberedSite(combo);
}

void ShowPictureBytes(QLabel* picture, const std::string& bytes) {
    QPixmap pixmap;
    // Empty bytes skip loading; the pixmap stays null and the label is cleared.
    if (!bytes.empty()) {
        pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<uint>(bytes.size()));
    }
    if (pixmap.isNull()) {
        picture->clear();
    } else {
        picture->setPixmap(pixmap);
    }
}

}  // namespace brevink
