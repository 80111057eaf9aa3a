// The two ends of a run that draft_output still calls itself.
#pragma once

// Prints "venoskal-make: PATH: " and the message, which may name the
// system's error, and ends the run with status 2.
[[noreturn]] void end_on_draft_error(const char* message, const char* path, int error);

// Prints "venoskal-make: PATH: " and the message (one of venoskal's, its
// frame taken off), and ends the run with status 2.
[[noreturn]] void end_on_output_error(const char* message);
