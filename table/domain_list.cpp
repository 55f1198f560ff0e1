#include "table/domain_list.h"

#include <utility>

#include "web/url_model.h"

namespace brevink {

DomainList::DomainList(std::vector<std::string> names) {
    names_.reserve(names.size());
    for (std::string& name : names) {
        names_.insert(std::move(name));
    }
}

void DomainList::Add(std::string name) {
    names_.insert(std::move(name));
}

bool DomainList::ListsHostOrParent(std::string_view host) const {
    if (host.empty() || names_.empty()) {
        return false;
    }
    return ListsHostOrParent(host, RegistrableDomain(host));
}

bool DomainList::ListsHostOrParent(std::string_view host, std::string_view domain) const {
    if (host.empty() || names_.empty()) {
        return false;
    }
    if (names_.contains(host)) {
        return true;
    }
    // A host that is its own registrable domain (an address among them) is listed only as
    // itself: the names above it are public suffixes.
    if (domain.size() >= host.size() || !HostUnderDomain(host, domain)) {
        return false;
    }
    for (size_t dot = host.find('.'); dot != std::string_view::npos;
         dot = host.find('.', dot + 1)) {
        const std::string_view parent = host.substr(dot + 1);
        if (parent.size() < domain.size()) {
            break;
        }
        if (names_.contains(parent)) {
            return true;
        }
    }
    return false;
}

}  // namespace brevink
