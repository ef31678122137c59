#pragma once

// Residents from a spreadsheet's CSV export, as Excel and LibreOffice write it: RFC 4180 quoting
// (separators, doubled quotes and line breaks inside quotes), UTF-8 with or without a byte-order
// mark, comma or semicolon separators (whichever the header line uses), CRLF, LF or CR line
// ends, a last line with or without its line end, blank lines skipped. The first line is the
// header, its columns in any order and any case: suite, surname, given, and optionally listed
// and address.
//
// Read by hand, not with libcsv: a problem must name its line and field, and libcsv reports
// only that parsing failed, counts no lines, knows no byte-order mark, separator detection or
// UTF-8, and has not been released since 2013. The reader is a small state machine over
// bytes, fuzzed (fuzz/csv_fuzzer.cpp).

#include "building/building.h"
#include "building/resident_rules.h"

#include <QByteArrayView>
#include <QString>
#include <vector>

namespace vexa::building {

struct CsvRules {
    QString concierge = QStringLiteral("1000"); // no suite may take the concierge's code
    int room = buildingLimits::residents;       // rows the building still has room for
};

// Appends the rows of `bytes` that are residents to `residents`, and what is wrong with the
// others to `problems`, named after `file`, with the field's number as the column.
void readResidentsCsv(QByteArrayView bytes, const QString& file, const CsvRules& rules,
                      std::vector<Resident>& residents, ProblemList& problems);

} // namespace vexa::building
