#pragma once
// The program's shared state, grouped by owner: what the login, the runs and the table commands
// read and write. The program keeps one (gui/globals.h); every function takes the part it
// touches by reference.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/endpoints.h"
#include "platform/login_exchange.h"
#include "platform/lookups.h"
#include "store/link_history.h"
#include "table/link_state.h"
#include "table/risk_score.h"

namespace brevink {

struct Globals {
    Endpoints endpoints;                       // [Endpoints] of the settings file
    LookupSettings lookups;                    // [Lookups] of the settings file
    int historyQueriesKept = kAllQueriesKept;  // [History] QueriesKept of the settings file
    std::string settingsPath;                  // the settings file ("配置.ini")
    std::string exportPath;                    // "123.txt" beside the settings file
    std::string AccountSession;  // written only by the login, on the UI thread: emptied when
                                 // a login starts, set when one succeeds
    std::string AccountName;     // the account that AccountSession belongs to (GBK), with it
    LoginState login;            // LoginToken, CaptchaCode, retry counters (between logins)
    int CaptchaAnswered = 0;     // bit 0 set by Enter in the captcha box (UI thread)
    RankCache rankCache;         // kept across runs
    LinkTableState table;        // records, queues, QueueLock, flags, SortAscending
    // The risk rules in force (the shipped ones and the user's file) and their scorer; set at
    // start-up, read by the runs and the list.
    std::shared_ptr<const RiskRuleSet> riskRules;
    std::shared_ptr<const RiskScorer> riskScorer;
    std::string riskRulesProblem;  // why the user's rules file was not used (UTF-8); "" when it was
    // The blocklist rule's question (host or a parent domain listed); may be empty.
    std::function<bool(std::string_view host)> blocklisted;
    int RejectRuns = 0;  // disavow runs started and not yet ended by their message (UI
                         // thread; no run reads it)

    // Whether a login has succeeded and no login has started since: what a query or a reject
    // needs (refused with "请先登录" otherwise). UI thread; a run takes its own copy of
    // AccountSession when it starts.
    bool HasSession() const { return !AccountSession.empty(); }
};

}  // namespace brevink
