#include "panel/directory.h"

#include "building/building.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QLocale>
#include <algorithm>
#include <numeric>

namespace vexa {

const Directory& Directory::demonstration() {
    static const Directory directory = [] {
        Directory d;
        d.m_english = {
            {" 1901", " Abrant, Lise"},  {" 1401", " Ashby, Nolan"}, {" 1501", " Corvo, Petra"},
            {" 1701", " Dunmere, Ilse"}, {" 1901", " Eskar, Tomas"}, {" 1502", " Fenwright, R.B."},
            {" 1301", " Folland, Vera"}, {" 1302", " Ivers, Milo"},  {" 1402", " Jonquil, Odile"},
            {" 1602", " Kestrel, Yves"}, {" 1601", " Nardo, Fenna"}, {" 1702", " Quillan, Bram"},
        };
        // A letter finds the names whose second character, after the leading space, is that
        // very capital.
        for (DirectoryEntry& entry : d.m_english)
            entry.letter = entry.name.at(1);
        d.m_french = d.m_english;
        // A list of its own: the concierge is nobody's row, and two residents share 1901.
        d.m_codes = {"1000", "1301", "1401", "1402", "1501", "1901",
                     "1701", "1302", "1502", "1602", "1601", "1702"};
        d.m_concierge = QStringLiteral("1000");
        d.m_sortedCodes.assign(d.m_codes.cbegin(), d.m_codes.cend());
        std::sort(d.m_sortedCodes.begin(), d.m_sortedCodes.end());
        return d;
    }();
    return directory;
}

QString shownText(const QString& text) {
    const auto leftOut = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) // printable ASCII: nothing to leave out
            return false;
        const bool reorders = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
                              (u >= 0x2066 && u <= 0x2069);
        const bool breaks = u == 0x2028 || u == 0x2029;
        return c.category() == QChar::Other_Control || reorders || breaks;
    };
    if (std::none_of(text.begin(), text.end(), leftOut))
        return text; // the same text, shared: nearly every name
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text)
        if (!leftOut(c))
            shown.append(c);
    return shown;
}

QChar searchLetter(const QString& surname) {
    if (surname.isEmpty() || surname.at(0).isSurrogate())
        return {};
    if (surname.at(0).unicode() < 0x80) { // most names: no accent to set aside
        const QChar upper = surname.at(0).toUpper();
        return upper >= u'A' && upper <= u'Z' ? upper : QChar();
    }
    const QChar base = QString(surname.at(0)).normalized(QString::NormalizationForm_KD).at(0).toUpper();
    if (base >= u'A' && base <= u'Z')
        return base;
    // Latin letters that are not an accent on another, filed under the one they are read as.
    static constexpr struct {
        char16_t letter;
        char base;
    } ownLetters[] = {{u'Ø', 'O'}, {u'Æ', 'A'}, {u'Œ', 'O'}, {u'Ł', 'L'}, {u'Đ', 'D'}, {u'Ð', 'D'},
                      {u'Þ', 'T'}, {u'ẞ', 'S'}, {u'ß', 'S'}, {u'Ħ', 'H'}, {u'Ŧ', 'T'}, {u'Ŋ', 'N'}};
    for (const auto& own : ownLetters)
        if (base == own.letter)
            return QChar(own.base);
    return {};
}

namespace {

// " Abrant, Lise", " Abrant, L." or nothing, as the building asks its names shown.
QString nameAsShown(const Resident& resident, NameDisplay names) {
    const QString surname = shownText(resident.surname);
    const QString given = shownText(resident.given);
    switch (names) {
    case NameDisplay::SuiteOnly:
        return QString();
    case NameDisplay::SurnameInitial:
        if (!given.isEmpty())
            return u' ' + surname + QStringLiteral(", ") + given.left(given.at(0).isHighSurrogate() ? 2 : 1) +
                   u'.';
        break;
    case NameDisplay::Full:
        if (!given.isEmpty())
            return u' ' + surname + QStringLiteral(", ") + given;
        break;
    }
    return u' ' + surname;
}

// The order in which a reader of `locale`'s language reads the names: by surname, then given
// name, then suite; by suite alone when the names are not shown. A sort key is made for each
// surname; given names are compared only between namesakes.
std::vector<std::size_t> readingOrder(const QLocale& locale, const std::vector<Directory::SortName>& names,
                                      bool byName) {
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (!byName) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return names[a].suite < names[b].suite; });
        return order;
    }
    QCollator collator(locale);
    std::vector<QCollatorSortKey> surnames;
    surnames.reserve(names.size());
    for (const Directory::SortName& n : names)
        surnames.push_back(collator.sortKey(n.surname));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int c = surnames[a].compare(surnames[b]); c != 0)
            return c < 0;
        if (const int c = collator.compare(names[a].given, names[b].given); c != 0)
            return c < 0;
        return names[a].suite < names[b].suite;
    });
    return order;
}

} // namespace

Directory Directory::fromBuilding(const Building& building) {
    Directory d;
    d.m_concierge = building.concierge;
    d.m_byName = building.names != NameDisplay::SuiteOnly;
    std::vector<const Resident*> listed;
    std::vector<SortName> names;
    listed.reserve(building.residents.size());
    names.reserve(building.residents.size());
    d.m_sortedCodes.reserve(building.residents.size() + 1);
    d.m_sortedCodes.push_back(building.concierge);
    for (const Resident& r : building.residents) {
        d.m_sortedCodes.push_back(r.suite);
        if (r.listed) {
            listed.push_back(&r);
            names.push_back({r.surname, r.given, r.suite});
        }
    }
    std::sort(d.m_sortedCodes.begin(), d.m_sortedCodes.end());
    d.m_sortedCodes.erase(std::unique(d.m_sortedCodes.begin(), d.m_sortedCodes.end()), d.m_sortedCodes.end());
    d.m_codes = QStringList(d.m_sortedCodes.cbegin(), d.m_sortedCodes.cend());

    d.m_english.reserve(listed.size());
    d.m_sortNames.reserve(listed.size());
    for (const std::size_t i : readingOrder(QLocale(QLocale::English, QLocale::Canada), names, d.m_byName)) {
        const Resident& r = *listed[i];
        d.m_english.push_back(
            {u' ' + r.suite, nameAsShown(r, building.names), d.m_byName ? searchLetter(r.surname) : QChar()});
        d.m_sortNames.push_back(std::move(names[i]));
    }

    // Both orders come from the same residents: the English one names them all.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const auto add = [&digest](const QString& text) {
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        digest.addData(QByteArrayView("\0\0", 2));
    };
    for (const QString& code : d.m_codes)
        add(code);
    for (const DirectoryEntry& e : d.m_english) {
        add(e.code);
        add(e.name);
    }
    d.m_fingerprint = QString::fromLatin1(digest.result().toHex().left(16));
    return d;
}

const std::vector<DirectoryEntry>& Directory::entries(bool english) const {
    if (english)
        return m_english;
    if (m_french.empty() && !m_english.empty()) {
        m_french.reserve(m_english.size());
        for (const std::size_t i :
             readingOrder(QLocale(QLocale::French, QLocale::Canada), m_sortNames, m_byName))
            m_french.push_back(m_english[i]);
    }
    return m_french;
}

bool Directory::accepts(const QString& code) const {
    return std::binary_search(m_sortedCodes.begin(), m_sortedCodes.end(), code);
}

} // namespace vexa
