/*
 * Keeps the faults of the one line being checked in a global array that is reused for each line:
 * clear_line_faults empties it, add_line_fault appends a zeroed fault, sort_line_faults orders the
 * faults by byte, and severity_of grades each kind.
 */
#include "draft/line_faults.h"

#include <algorithm>

Fault line_faults[LINE_FAULTS_MAX];
std::size_t line_fault_count = 0;

Severity severity_of(FaultKind kind)
{
    switch (kind) {
    case FAULT_DUPLICATE:
    case FAULT_EMPTY_DRAFT:
        return SEVERITY_WARNING;
    case FAULT_ROW_BEYOND:
    case FAULT_MORE_IN_LINE:
        return SEVERITY_NOTE;
    default:
        return SEVERITY_ERROR;
    }
}

void clear_line_faults()
{
    line_fault_count = 0;
}

Fault& add_line_fault(FaultKind kind, std::size_t at)
{
    // The list holds a fault for every byte of a held line; more cannot be.
    Fault& fault = line_faults[line_fault_count < LINE_FAULTS_MAX ? line_fault_count++ : LINE_FAULTS_MAX - 1];
    fault = Fault{};
    fault.kind = kind;
    fault.at = at;
    fault.end = at;
    return fault;
}

void sort_line_faults()
{
    if (line_fault_count < 2)
        return;
    // A stable sort keeps faults at the same byte in the order in which they were found.
    std::stable_sort(line_faults, line_faults + line_fault_count,
                     [](const Fault& a, const Fault& b) { return a.at < b.at; });
}
