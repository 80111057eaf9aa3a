#include "draft/draft_output.h"

// Not yet written.
void write_made_files(std::FILE*, const char*, const FileIdentity&) {}
