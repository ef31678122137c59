#include "panel/language_texts.h"
#include "screen/frm_entravo.h"

#include <QLocale>
#include <QRegularExpression>

namespace vexa {

void FrmEntravo::cmdStopScreenSaver_Click(int Index) { StopScreenSaver(Index); }

void FrmEntravo::StopScreenSaver(int choice) {
    picScreensaver.setVisible(false);
    blnEnglish = choice == 0;
    ApplyLanguage();
    PlayPrompt(PanelPrompt::Greeting);
}

void FrmEntravo::tmrSystemTimer_Timer() { lblSystemTime.setCaption(TimeText()); }

// The scroll bar never keeps the focus: the tab key passes over it from now on.
void FrmEntravo::VScroll1_GotFocus() {
    VScroll1.setTabStop(false);
    picHeader.setFocus();
}

// The time of day in the locale's own format with seconds, without the time zone's name.
QString FrmEntravo::TimeText() const {
    static const QString format = [] {
        QString f = QLocale().timeFormat(QLocale::LongFormat);
        f.remove(QRegularExpression(QStringLiteral(R"(\s*\bt+\b)")));
        return f.trimmed();
    }();
    return QLocale().toString(m_form.clock().timeOfDay(), format);
}

} // namespace vexa
