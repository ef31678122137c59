#include "panel/panel.h"

#include "layout/layout.h"

namespace vexa {

Panel::Panel(const PanelSetup& setup)
    : m_trace(setup.clock), m_pictures(setup.picturesDir),
      m_form(setup.clock, m_trace, m_pictures, Units{setup.scale}), m_accessibility(m_form),
      m_prompts(m_trace, setup.player, setup.programDir) {
    m_trace.setSink(setup.traceSink);
    m_form.build(entravoWindow(), entravoLayout());
    m_frm = std::make_unique<FrmEntravo>(m_form, m_prompts);
    m_keypad = std::make_unique<PhysicalKeypad>(*m_frm);
}

void Panel::load() {
    m_form.load([this] { m_frm->Form_Load(); });
    m_names = std::make_unique<AccessibleNames>(*m_frm);
}

void Panel::start() {
    load();
    m_form.show();
}

QSize Panel::designPixels() {
    const Units units;
    const WindowDesign window = entravoWindow();
    return {units.px(window.width), units.px(window.height)};
}

} // namespace vexa
