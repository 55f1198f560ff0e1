#pragma once
// The bodies a disavow run sends for URLs: the run's own batch plan, each body built as the run
// builds it.
#include <string>
#include <vector>

#include "platform/reject_batch.h"
#include "runs/reject_run.h"

namespace brevink::bench {

inline std::vector<std::string> RejectBodies(const std::vector<std::string>& urls) {
    std::vector<NewBatch> plan;
    PlanBatches("www.example-a.com", urls, 0, plan);
    std::vector<std::string> bodies;
    bodies.reserve(plan.size());
    for (const NewBatch& batch : plan) {
        bodies.push_back(BuildRejectBody(batch.urls));
    }
    return bodies;
}

}  // namespace brevink::bench
