// The programs' memory allocator settings. Linked (as an object, so that the definition is always
// taken) into the programs, tests and benchmarks when they are built with jemalloc; it reads this string once, at its first allocation.
//
// thp:always — the allocator's extents in transparent large pages (2 MB) where the system offers
// them on request: loading a drawing of tens of megabytes otherwise spends about as long faulting
// in its records one 4 kB page at a time as reading them. metadata_thp: the same for its own
// tables. Nothing changes where the system refuses large pages.
extern "C" {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the allocator's own setting
const char* malloc_conf = "thp:always,metadata_thp:always";
}
