#include "panel/frm_entravo.h"
#include "panel/language_texts.h"
#include "panel/prompts.h"

#include <QLocale>
#include <QRegularExpression>

namespace vexa {

void FrmEntravo::cmdStopScreenSaver_Click(int Index) {
    StopScreenSaver(Index);
}

void FrmEntravo::StopScreenSaver(int choice) {
    picScreensaver.setVisible(false);
    blnEnglish = choice == 0;
    ApplyLanguage();
    PlayPrompt(PanelPrompt::Greeting);
}

void FrmEntravo::tmrSystemTimer_Timer() {
    lblSystemTime.setCaption(TimeText());
}

// The scroll bar never keeps the focus: the tab key passes over it from now on.
void FrmEntravo::VScroll1_GotFocus() {
    VScroll1.setTabStop(false);
    picHeader.setFocus();
}

// The time of day in the locale's own format with seconds, without the time zone's name.
// Some locales put the zone in brackets ("H:mm:ss (t)", Catalan and Basque): the brackets go
// with it. The format is looked up at each tick, not kept: the text follows the locale in force.
QString FrmEntravo::TimeText() const {
    static const QRegularExpression timeZone(QStringLiteral(R"(\s*(\(t+\)|\bt+\b))"));
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(timeZone);
    return QLocale().toString(m_form.clock().timeOfDay(), format.trimmed());
}

} // namespace vexa
