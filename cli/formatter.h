// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "core/output_sink.h"
#include "core/report/source_check.h"
#include "options.h"

namespace mirutona {

// One output format of the checker: the checking code calls these hooks in
// the order of the files and never knows which format is active. Streaming
// formats write as they are called; document formats open in begin and close in end.
class Formatter {
public:
    virtual ~Formatter() = default;

    virtual void begin(OutputSink&) {}
    // A file was read; its problems follow, then file_end.
    virtual void file(OutputSink& out, const std::string& path, const SourceSummary& summary) = 0;
    virtual void problem(OutputSink& out, const std::string& path, const Diagnostic& d) = 0;
    virtual void file_end(OutputSink&, const std::string&, const SourceSummary&) {}
    // A file that could not be read (the reason also goes to standard error).
    virtual void unreadable(OutputSink&, const std::string&, const std::string&) {}
    virtual void end(OutputSink&) {}
};

std::unique_ptr<Formatter> make_text_formatter(bool quiet, ColumnUnit unit);
std::unique_ptr<Formatter> make_json_formatter(ColumnUnit unit);
std::unique_ptr<Formatter> make_sarif_formatter();

// Kinds of problem as the document formats name them, and how grave each is.
const char* kind_name(Diagnostic::Kind kind);
const char* severity_name(Diagnostic::Kind kind);
const char* encoding_name(const SourceEncoding& e);

// A diagnostic's column in the unit asked for.
std::int64_t column_in(const Diagnostic& d, ColumnUnit unit);

} // namespace mirutona
