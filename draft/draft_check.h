// One reading of the draft: every line converted and checked, its faults
// counted (and printed), its size counted towards its row, the sound lines
// held for the dictionary.
#pragma once

#include <cstdio>

#include "draft/draft_report.h"
#include "draft/draft_rows.h"

// Reads the open draft from its start to its end. printing: print the faults
// too. row_faults: the rows that an earlier reading found too large, whose
// lines beyond the limit are then reported; null: none known yet.
Tally check_draft(std::FILE* draft, const char* path, bool printing, const RowFault* row_faults);
