#pragma once
// The login as the user sees it: the login button, Enter in the password and captcha boxes,
// the captcha picture, the login state in the caption of 分组框1, the site list and the status
// line. The exchange runs on a thread of its own (RunLogin) and hands its results back to the
// window's thread; the window stays live all along and a close ends the login at once.
#include <QObject>
#include <string>
#include <thread>

#include "gui/globals.h"
#include "platform/login_run.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace brevink {

// The controls the login drives (made by the main window, alive as long as it is).
struct LoginControls {
    QGroupBox* loginGroup = nullptr;     // 分组框1
    QLineEdit* account = nullptr;        // 编辑框_帐号
    QLineEdit* password = nullptr;       // 编辑框_密码
    QLabel* captchaPicture = nullptr;    // 图片框_验证码
    QLineEdit* captchaBox = nullptr;     // 编辑框_验证码
    QPushButton* loginButton = nullptr;  // 按钮_登录
    QComboBox* siteCombo = nullptr;      // 组合框_域名
    QLabel* status = nullptr;            // 标签_状态
};

// A login attempt replaces the session: from its start until it succeeds there is none
// (AccountSession empty, no sites, the caption logged out), so a query or a reject meanwhile
// is refused, and a failed attempt leaves nothing of an earlier login behind.
class LoginController final {
  public:
    // Connects the login button and Enter in the password and captcha boxes. The controls and
    // the globals must outlive the flow.
    LoginController(Globals& globals, const LoginControls& controls);
    ~LoginController();  // Stop()
    LoginController(const LoginController&) = delete;
    LoginController& operator=(const LoginController&) = delete;

    // The login button: starts a login unless one is running.
    void OnLoginClicked();
    // Enter in 编辑框_密码: as the button.
    void OnPasswordEnter();
    // Enter in 编辑框_验证码: sets CaptchaAnswered; while an answer is awaited, hands the box's
    // text to the login and clears the box and the picture.
    void OnCaptchaEnter();
    // The window is closing: the login stops (its request in flight is aborted) and touches
    // the window no more; no login starts after it.
    void Abandon();
    // Abandon, then waits for the login's thread to end.
    void Stop();

    bool running() const { return running_; }
    // The login has asked for a captcha answer and waits for it (nothing goes out meanwhile).
    bool waitingForCaptcha() const { return answer_.Waiting(); }

  private:
    void DropSession();
    void OnCaptchaWanted(const std::string& image, int refusedErrNo);
    void OnLoginEnded(const LoginRunOutcome& outcome);
    void SetStatus(const QString& text);

    Globals& globals_;
    LoginControls controls_;
    std::string account_;  // of the login running or last run, as it was sent
    QObject context_;      // the login's results are delivered through it, on the window's thread
    CaptchaAnswerSlot answer_;
    bool running_ = false;
    bool awaitingAnswer_ = false;
    bool abandoned_ = false;
    std::jthread worker_;
};

// The status line after a login that was not accepted.
QString LoginFailureText(const LoginReport& report);

// Replaces the combo box items by the sites of a site list text; selects the remembered site
// when the list holds it (SelectRememberedSite), else the first one.
void FillSiteCombo(QComboBox* combo, const std::string& siteList);

// The site chosen in the site box (in the internal code page); empty when none is.
std::string ChosenSite(const QComboBox* combo);

// Shows a picture given as bytes (PNG, JPEG or GIF); empty or unreadable bytes clear it.
void ShowPictureBytes(QLabel* picture, const std::string& bytes);

}  // namespace brevink
