#pragma once

#include "figures.h"

#include <QString>

namespace vexa::bench {

// The table as Markdown: one row per result, in the order of the figure table (and, within a
// figure, in the order measured), the footnotes numbered as they first appear, then the
// evidence. `header` goes above it.
QString reportText(const QString& header, const Findings& findings);

// 0 when every row was measured and nothing else failed (met or not), 1 otherwise.
int exitStatus(const Findings& findings);

} // namespace vexa::bench
