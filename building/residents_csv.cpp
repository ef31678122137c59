/*
 * Reads a residents CSV into Resident values, reporting each problem with its line and field
 * number. readResidentsCsv drops a UTF-8 byte order mark, refuses UTF-16, picks the separator from
 * the header line, then pulls records from a Tokenizer. The first non-blank record names the
 * columns, and each later one is checked field by field against the shared resident rules. A row
 * with any problem is left out while the rows after it are still read, and the tokenizer, header
 * reader and UTF-8 check all add to one ProblemList.
 */
#include "building/residents_csv.h"

#include "io/utf8.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vexa::building {

namespace {

// The first byte of `bytes` that is not part of well-formed UTF-8, or -1 when there is none.
qsizetype firstBadUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    char32_t code = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = decodeUtf8(p + i, std::size_t(bytes.size() - i), code);
        // A length of zero or less is taken as no well-formed character starting at i, so i is the
        // bad byte.
        if (length <= 0)
            return i;
        i += length;
    }
    return -1;
}

// rawBegin and rawEnd are offsets into the whole file, quotes included, so the UTF-8 check sees
// the bytes as written.
struct Field {
    QByteArray text; // quotes taken off, doubled quotes made single
    qsizetype rawBegin = 0;
    qsizetype rawEnd = 0;
    int line = 0;            // where the field begins
    qsizetype lineStart = 0; // where that line begins
};

// `line` is where the record begins; a quoted field can carry it over several lines.
struct Record {
    int line = 0;
    std::vector<Field> fields;
    bool broken = false; // a quoting problem, already reported
};

// Splits the bytes into records and fields, counting lines as an editor does: CRLF, LF and a
// lone CR each end one.
class Tokenizer {
public:
    // The line's start begins at `start`, so a byte's place on the first line is counted after a
    // byte order mark.
    Tokenizer(QByteArrayView bytes, qsizetype start, char separator, const QString& file,
              ProblemList& problems)
        : m_bytes(bytes), m_pos(start), m_lineStart(start), m_separator(separator), m_file(file),
          m_problems(problems) {}

    // The next record; false after the last.
    bool next(Record& record) {
        // Blank lines are skipped here, where they cost nothing: a file may be mostly line ends.
        while (m_pos < m_bytes.size() && (m_bytes[m_pos] == '\r' || m_bytes[m_pos] == '\n'))
            takeLineEnd(nullptr);
        if (m_pos >= m_bytes.size())
            return false;
        record.line = m_line;
        record.fields.clear();
        record.broken = false;
        // Each turn reads one field; a separator goes on to the next, and a line end or the end of
        // the bytes closes the record. "1203,Smith," gives three fields, the last empty.
        for (;;) {
            Field field;
            field.line = m_line;
            field.lineStart = m_lineStart;
            field.rawBegin = m_pos;
            const int number = int(record.fields.size()) + 1;
            // Only a quote as the field's first byte opens a quoted field; after a space the field
            // is unquoted and keeps its quote.
            if (m_pos < m_bytes.size() && m_bytes[m_pos] == '"') {
                // An unclosed quote runs to the end of the bytes, so the record is returned broken
                // and the next call finds nothing more.
                if (!readQuoted(field.text)) {
                    m_problems.add(m_file, field.line, number,
                                   QStringLiteral("a quote opened here is never closed"));
                    record.broken = true;
                    return true;
                }
                // In "Smith"x the problem is placed on the line where the quote closed, and the
                // rest up to the field's end is skipped, so the fields after it keep their
                // numbers.
                if (!atFieldEnd()) {
                    m_problems.add(m_file, m_line, number, QStringLiteral("text after the closing quote"));
                    record.broken = true;
                    while (!atFieldEnd())
                        ++m_pos;
                }
            } else {
                const qsizetype begin = m_pos;
                while (!atFieldEnd())
                    ++m_pos;
                // A quote inside an unquoted field is kept as it is, as spreadsheets read it.
                field.text = m_bytes.sliced(begin, m_pos - begin).toByteArray();
            }
            field.rawEnd = m_pos;
            record.fields.push_back(std::move(field));
            // A new field always follows a separator, so a trailing separator gives an empty last
            // field.
            if (m_pos < m_bytes.size() && m_bytes[m_pos] == m_separator) {
                ++m_pos;
                continue;
            }
            if (m_pos < m_bytes.size())
                takeLineEnd(nullptr);
            return true;
        }
    }

private:
    // The end of the bytes ends a field too, so the last record needs no line end.
    bool atFieldEnd() const {
        if (m_pos >= m_bytes.size())
            return true;
        const char c = m_bytes[m_pos];
        return c == m_separator || c == '\r' || c == '\n';
    }

    // Takes one line end (CRLF, LF or CR), kept in `text` when given.
    void takeLineEnd(QByteArray* text) {
        const qsizetype begin = m_pos;
        // CRLF is taken as one line end; a lone CR is one as well.
        if (m_bytes[m_pos] == '\r' && m_pos + 1 < m_bytes.size() && m_bytes[m_pos + 1] == '\n')
            m_pos += 2;
        else
            ++m_pos;
        // Inside a quoted field the line end is part of the value and is kept as written, CRLF or
        // CR.
        if (text)
            text->append(m_bytes.sliced(begin, m_pos - begin));
        ++m_line;
        m_lineStart = m_pos;
    }

    // From an opening quote to its closing quote; false when the bytes end first.
    bool readQuoted(QByteArray& text) {
        ++m_pos;
        while (m_pos < m_bytes.size()) {
            const char c = m_bytes[m_pos];
            if (c == '"') {
                // A doubled quote inside gives one quote: "a""b" reads as a"b.
                if (m_pos + 1 < m_bytes.size() && m_bytes[m_pos + 1] == '"') {
                    text += '"';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return true;
            }
            // Line ends go through takeLineEnd so that problems after a field of several lines
            // still get the right line.
            if (c == '\r' || c == '\n') {
                takeLineEnd(&text);
                continue;
            }
            text += c;
            ++m_pos;
        }
        return false;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos;
    int m_line = 1;
    qsizetype m_lineStart;
    char m_separator;
    // A reference: the file name handed over must outlive the tokenizer, as it does in
    // readResidentsCsv.
    const QString& m_file;
    ProblemList& m_problems;
};

// The separator the header line uses more: Excel writes a semicolon where the decimal
// separator is a comma, LibreOffice asks.
char separatorOf(QByteArrayView bytes, qsizetype pos) {
    // Leading line ends are skipped as the tokenizer skips them, so the line counted is the header
    // it reads.
    while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n'))
        ++pos;
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (; pos < bytes.size(); ++pos) {
        const char c = bytes[pos];
        // A quote toggles the state, so a doubled quote toggles twice and leaves it as it was;
        // separators inside quotes are not counted.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\r' || c == '\n'))
            break;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    // A tie, none of either included, gives a comma: "suite;surname,given" has one of each and
    // reads as comma-separated.
    return semicolons > commas ? ';' : ',';
}

enum class Column { Suite, Surname, Given, Listed, Address };

struct ColumnName {
    Column column;
    QStringView name;
    bool required;
};

// Suite, surname and given must be in the header; listed and address may be absent.
constexpr std::array<ColumnName, 5> kColumns{{
    {Column::Suite, u"suite", true},
    {Column::Surname, u"surname", true},
    {Column::Given, u"given", true},
    {Column::Listed, u"listed", false},
    {Column::Address, u"address", false},
}};

// A spreadsheet saves "all empty" rows after a table it once held, as ",,,".
bool isBlank(const Record& record) {
    // A line of spaces is not blank: its field has text.
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const Field& f) { return f.text.isEmpty(); });
}

// Every field is UTF-8, or the first bad byte of each field is reported.
bool checkUtf8(QByteArrayView bytes, const Record& record, const QString& file, ProblemList& problems) {
    bool ok = true;
    // Every field is checked rather than stopping at the first, so each bad field of the record is
    // reported.
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        const Field& f = record.fields[i];
        const qsizetype bad = firstBadUtf8(bytes.sliced(f.rawBegin, f.rawEnd - f.rawBegin));
        if (bad < 0)
            continue;
        ok = false;
        // A quoted field may span lines: the byte's own line and its place in it.
        const qsizetype at = f.rawBegin + bad;
        int line = f.line;
        qsizetype lineStart = f.lineStart;
        // Line ends between the field's start and the bad byte are recounted as the tokenizer
        // counts them, CRLF once by its LF: a bad byte after "a\r\nb" is on the field's line plus
        // one.
        for (qsizetype j = f.rawBegin; j < at; ++j) {
            if (bytes[j] == '\n' || (bytes[j] == '\r' && !(j + 1 < at && bytes[j + 1] == '\n'))) {
                ++line;
                lineStart = j + 1;
            }
        }
        // The byte is shown as two hex digits, and its place counts from 1 at the start of its
        // line.
        problems.add(file, line, int(i) + 1,
                     QStringLiteral("a bad byte in UTF-8 (0x%1, byte %2 of the line)")
                         .arg(uint(static_cast<unsigned char>(bytes[at])), 2, 16, QLatin1Char('0'))
                         .arg(at - lineStart + 1));
    }
    return ok;
}

QString columnList() {
    return QStringLiteral("suite, surname, given, listed and address");
}

std::optional<std::vector<Column>> readHeader(const Record& header, const QString& file,
                                              ProblemList& problems) {
    std::vector<Column> columns;
    std::array<bool, kColumns.size()> seen{};
    bool ok = true;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const Field& f = header.fields[i];
        // Names are trimmed and lower-cased, so " Suite " matches "suite".
        const QString name = QString::fromUtf8(f.text).trimmed().toLower();
        const auto known = std::find_if(kColumns.begin(), kColumns.end(),
                                        [&](const ColumnName& c) { return c.name == name; });
        if (known == kColumns.end()) {
            problems.add(
                file, f.line, int(i) + 1,
                QStringLiteral("unknown column %1; the columns are %2").arg(quoted(name), columnList()));
            ok = false;
            continue;
        }
        bool& already = seen[std::size_t(known - kColumns.begin())];
        // A repeat is reported and reading goes on, so that every header problem is found at once.
        if (already) {
            problems.add(file, f.line, int(i) + 1,
                         QStringLiteral("column %1 appears twice").arg(quoted(name)));
            ok = false;
        }
        already = true;
        columns.push_back(known->column);
    }
    for (std::size_t k = 0; k < kColumns.size(); ++k) {
        // A missing column has no place of its own: column 0 on the header's line.
        if (kColumns[k].required && !seen[k]) {
            problems.add(file, header.line, 0,
                         QStringLiteral("the header has no %1 column").arg(quoted(kColumns[k].name)));
            ok = false;
        }
    }
    // Any header problem discards the header; readResidentsCsv then stops, since no row can be
    // read without it.
    if (!ok)
        return std::nullopt;
    return columns;
}

std::optional<bool> listedValue(const QString& text) {
    const QString word = text.trimmed().toLower();
    // An empty cell means listed, as Resident's default; the words are matched without regard to
    // case.
    if (word.isEmpty() || word == u"true" || word == u"yes" || word == u"1")
        return true;
    if (word == u"false" || word == u"no" || word == u"0")
        return false;
    return std::nullopt;
}

} // namespace

void readResidentsCsv(QByteArrayView bytes, const QString& file, const CsvRules& rules,
                      std::vector<Resident>& residents, ProblemList& problems) {
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        start = 3;
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        problems.add(file, 1, 0, QStringLiteral("UTF-16 text, not UTF-8: save the sheet as CSV UTF-8"));
        return;
    }
    Tokenizer tokenizer(bytes, start, separatorOf(bytes, start), file, problems);
    std::optional<std::vector<Column>> columns;
    int rows = 0;
    Record record;
    while (tokenizer.next(record)) {
        if (record.broken && !columns)
            return; // no header to read the rows by
        // Broken rows were already reported; blank rows are skipped without taking room.
        if (record.broken || isBlank(record))
            continue;
        // Bad UTF-8 in the header ends the read; in a row, only that row is left out.
        if (!checkUtf8(bytes, record, file, problems)) {
            if (!columns)
                return;
            continue;
        }
        if (!columns) {
            columns = readHeader(record, file, problems);
            if (!columns)
                return;
            continue;
        }
        // Rows are counted before they are checked, so a bad row takes room too; the first row
        // past rules.room ends the read.
        if (++rows > rules.room) {
            problems.add(file, record.line, 0,
                         QStringLiteral("more than %1 residents").arg(buildingLimits::residents));
            return;
        }
        if (record.fields.size() != columns->size()) {
            // The column reported is one past the shorter: 3 fields against 4 columns gives column
            // 4.
            problems.add(file, record.line, int(std::min(record.fields.size(), columns->size())) + 1,
                         QStringLiteral("%1 fields where the header has %2")
                             .arg(record.fields.size())
                             .arg(columns->size()));
            continue;
        }
        Resident resident;
        bool ok = true;
        // Every field is checked, so each problem in the row is reported, and the row is kept only
        // when none is found.
        for (std::size_t i = 0; i < columns->size(); ++i) {
            const Field& f = record.fields[i];
            const QString value = QString::fromUtf8(f.text);
            QString problem;
            switch ((*columns)[i]) {
            case Column::Suite:
                // The value is kept untrimmed, as in the file.
                resident.suite = value;
                problem = suiteProblem(value, rules.concierge);
                break;
            case Column::Surname:
                resident.surname = value;
                problem = surnameProblem(value);
                break;
            case Column::Given:
                resident.given = value;
                problem = lengthProblem(u"given name", value);
                break;
            case Column::Listed:
                if (const std::optional<bool> listed = listedValue(value))
                    resident.listed = *listed;
                else
                    problem = QStringLiteral("listed %1 is not true or false (yes or no, 1 or 0)")
                                  .arg(quoted(value));
                break;
            case Column::Address:
                resident.address = value;
                // An empty address means none is given and is allowed.
                if (!value.isEmpty())
                    problem = addressProblem(value);
                break;
            }
            if (!problem.isEmpty()) {
                problems.add(file, f.line, int(i) + 1, problem);
                ok = false;
            }
        }
        if (ok)
            residents.push_back(std::move(resident));
    }
    // Reached without columns only when no record was read at all: an empty file, a byte order
    // mark alone, or only line ends.
    if (!columns)
        problems.add(
            file, 1, 0,
            QStringLiteral("no header line; the first line names the columns: suite,surname,given,listed"));
}

} // namespace vexa::building
