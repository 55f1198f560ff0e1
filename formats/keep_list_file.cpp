/*
 * Writes kept hosts and domains as UTF-8 lines and reads a keep-list back through FileLines. Each
 * line becomes a domain, a host or an unreadable count, and the counts go into the import's
 * LinesReport.
 */
#include "formats/keep_list_file.h"

#include "formats/listed_names.h"
#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {

namespace {

// The host a line names (not a "domain:" line); empty when it names none.
std::string HostOfLine(std::string_view text) {
    std::string host = CanonicalHost(text);
    if (!host.empty()) {
        // A bare name without a dot, such as "localhost", names no host. Only text that is not a
        // bare host is tried as a URL.
        return host.find('.') == std::string::npos ? std::string() : host;
    }
    std::optional<ParsedUrl> url = ListedUrl(text);
    return url ? std::move(url->host) : std::string();
}

}  // namespace

std::string HostListFile(const std::vector<KeptHost>& hosts) {
    std::string text;
    for (const KeptHost& kept : hosts) {
        // Lines are built in the internal code page and converted to UTF-8 once, at the end.
        text += kept.kind == KeepKind::Domain ? "domain:" : "";
        text += kept.host;
        text += '\n';
    }
    return Gb18030ToUtf8Lenient(text);
}

KeepListImport ReadKeepList(FileLines& lines) {
    KeepListImport result;
    LinesReport& report = result.report;
    FileLine line;
    while (lines.Next(line)) {
        ++report.lines;
        const std::string_view text = TrimmedLine(line.text);
        // A too-long line has empty text, so without the tooLong check it would count as blank
        // rather than unreadable.
        if (!line.tooLong && (text.empty() || text.front() == '#')) {
            ++report.passed;
            continue;
        }
        std::string_view name;
        // A "domain:" line that names no domain is unreadable. It is never tried again as a host.
        const bool domainLine = !line.tooLong && !line.damaged && IsDomainLine(text, name);
        std::string entry = line.tooLong || line.damaged ? std::string()
                            : domainLine                 ? ListedDomain(name)
                                                         : HostOfLine(text);
        if (entry.empty()) {
            report.Unreadable(line.number);
            continue;
        }
        ++report.read;
        (domainLine ? result.rules.domains : result.rules.hosts).insert(std::move(entry));
    }
    // Finish runs after the last Next, so it sees the final encoding and any read failure.
    report.Finish(lines);
    return result;
}

KeepListImport ReadKeepList(std::string_view bytes) {
    FileLines lines = FileLines::OfBytes(bytes);
    return ReadKeepList(lines);
}

}  // namespace brevink
