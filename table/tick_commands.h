#pragma once
// The tick commands of the list's popup menu and the user's own check-box changes. A tick
// lives in its record, so it follows the record through every sort and filter.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "table/link_state.h"

namespace brevink {

// Rows are display positions shown to the user in table generation `generation`; a command
// for an emptied table does nothing.
void CheckAll(LinkTable& table, uint64_t generation);
void UncheckAll(LinkTable& table, uint64_t generation);
void InvertAll(LinkTable& table, uint64_t generation);
void CheckSelected(LinkTable& table, const std::vector<size_t>& rows, uint64_t generation);
void InvertSelected(LinkTable& table, const std::vector<size_t>& rows, uint64_t generation);
// The rows ticked together, as a file manager does: all ticked when any of them is not,
// otherwise all cleared.
void ToggleSelectedTogether(LinkTable& table, const std::vector<size_t>& rows, uint64_t generation);

// The user ticked (true) or cleared the box of one row.
void OnCheckBoxChanged(LinkTable& table, size_t row, bool ticked, uint64_t generation);

// The URL of every ticked record, top to bottom of the full order (rows a view filter hides
// included).
std::vector<std::string> TickedUrls(const LinkTable& table);

// The record id of every ticked record, top to bottom of the full order (hidden rows included), in
// the table's generation `generation`: cheap enough for the UI thread, which then leaves the URLs
// to another.
std::vector<uint32_t> TickedIds(const LinkTable& table, uint64_t& generation);

// How many of the records `ids` a view filter hides.
size_t HiddenAmong(const LinkTable& table, std::span<const uint32_t> ids);

// The URLs of `ids` in their order, read a slice at a time (the table's lock is held for one
// slice only, so the UI thread never waits long for a cell); false when the table was emptied
// or refilled meanwhile (its generation is no longer `generation`).
bool UrlsOfIds(const LinkTable& table, std::span<const uint32_t> ids, uint64_t generation,
               std::vector<std::string>& urls);

// Ticked records and all records, and what a view filter shows of them.
struct TickCount {
    size_t ticked = 0;
    size_t rows = 0;
    size_t shown = 0;        // rows shown
    size_t shownTicked = 0;  // ticked rows among them
    bool filtered = false;   // a view filter is on
    size_t HiddenTicked() const { return ticked - shownTicked; }
};
// Read a slice under the table's lock at a time (the threads waiting for it go first between
// slices): a count taken while ticks change is one of the counts they passed through.
TickCount CountTicks(const LinkTable& table);

}  // namespace brevink
