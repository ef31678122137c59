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
        d.m_accepted = QSet<QString>(d.m_codes.begin(), d.m_codes.end());
        return d;
    }();
    return directory;
}

QString shownText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool reorders = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
                              (u >= 0x2066 && u <= 0x2069);
        const bool breaks = u == 0x2028 || u == 0x2029;
        if (c.category() != QChar::Other_Control && !reorders && !breaks)
            shown.append(c);
    }
    return shown;
}

QChar searchLetter(const QString& surname) {
    if (surname.isEmpty() || surname.at(0).isSurrogate())
        return {};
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

// The listed residents in the order a reader of `locale`'s language sorts them: by surname,
// then given name, then suite; by suite alone when the names are not shown.
std::vector<DirectoryEntry> sortedFor(const QLocale& locale, const Building& building,
                                      const std::vector<const Resident*>& listed) {
    QCollator collator(locale);
    std::vector<QCollatorSortKey> surnames, givens;
    surnames.reserve(listed.size());
    givens.reserve(listed.size());
    for (const Resident* r : listed) {
        surnames.push_back(collator.sortKey(r->surname));
        givens.push_back(collator.sortKey(r->given));
    }
    std::vector<std::size_t> order(listed.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const bool byName = building.names != NameDisplay::SuiteOnly;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (byName) {
            if (const int c = surnames[a].compare(surnames[b]); c != 0)
                return c < 0;
            if (const int c = givens[a].compare(givens[b]); c != 0)
                return c < 0;
        }
        return listed[a]->suite < listed[b]->suite;
    });
    std::vector<DirectoryEntry> entries;
    entries.reserve(order.size());
    for (const std::size_t i : order) {
        const Resident& r = *listed[i];
        entries.push_back(
            {u' ' + r.suite, nameAsShown(r, building.names), byName ? searchLetter(r.surname) : QChar()});
    }
    return entries;
}

} // namespace

Directory Directory::fromBuilding(const Building& building) {
    Directory d;
    std::vector<const Resident*> listed;
    d.m_concierge = building.concierge;
    d.m_codes.append(building.concierge);
    d.m_accepted.insert(building.concierge);
    for (const Resident& r : building.residents) {
        if (r.listed)
            listed.push_back(&r);
        if (!d.m_accepted.contains(r.suite)) {
            d.m_accepted.insert(r.suite);
            d.m_codes.append(r.suite);
        }
    }
    d.m_english = sortedFor(QLocale(QLocale::English, QLocale::Canada), building, listed);
    d.m_french = sortedFor(QLocale(QLocale::French, QLocale::Canada), building, listed);

    QCryptographicHash digest(QCryptographicHash::Sha256);
    const auto add = [&digest](const QString& text) {
        digest.addData(text.toUtf8());
        digest.addData(QByteArrayView("\0", 1));
    };
    for (const QString& code : d.m_codes)
        add(code);
    for (const auto* list : {&d.m_english, &d.m_french})
        for (const DirectoryEntry& e : *list) {
            add(e.code);
            add(e.name);
        }
    d.m_fingerprint = QString::fromLatin1(digest.result().toHex().left(16));
    return d;
}

} // namespace vexa
