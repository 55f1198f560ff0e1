#pragma once
// The engine's own cookie store (what requests without a cookie text of their own send and
// keep) emptied: a session that is dropped must not live on there, where the next request
// without a cookie text (a login that reuses its token, a captcha picture) would carry it.
namespace brevink {

// Forgets every cookie of the engine's own store. Safe from any thread.
void ForgetEngineCookies();

}  // namespace brevink
