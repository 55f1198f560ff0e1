#pragma once
// The heap kept for the table's large scratch vectors: a sort or filter of 1,000,000 rows
// allocates some 36 MB and frees it again; glibc would hand such blocks back to the system at
// once, so every command paid its page faults anew (a quarter of a sort's time).
namespace brevink {

// Blocks up to 256 MiB come from the heap and freed memory stays there for the next command.
// Called once at start-up, before the first thread.
void KeepHeapForLargeTables();

// Hands the heap's free pages back to the system, those of every thread's arena: the memory
// of an emptied table was freed into the arenas of the threads that filled it, where the
// threads that fill the next one may never look.
void GiveBackFreeMemory();

}  // namespace brevink
