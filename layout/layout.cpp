/*
 * Builds, once, the fixed design of the frmEntravo window: its size, caption and icon, and a list
 * of element designs that each name their container (empty for the window itself). Small builders
 * fill the fields shared by flat pictures, buttons, frames and timers, and leave the rest at
 * ElementDesign's defaults. Letter and digit buttons take their place and tab index from their
 * index. makeLayout appends in a fixed order, and the header ties that order to front-to-back
 * order within each container.
 */
#include "layout/layout.h"

#include <array>

namespace vexa {

namespace {

constexpr OleColor windowBack{OleColor::WindowBackground};
constexpr OleColor windowText{OleColor::WindowText};

// Bold 24-point Arial, shared by the digit keys, Cancel and the star key.
const FontDesign arialKey{"Arial", 24.0f, true};
const FontDesign sansBold12{"MS Sans Serif", 12.0f, true};

// A flat picture box: a one-pixel line, and the window's own colours.
ElementDesign flatPicture(QString name, QString container, TwipsRect rect, QString picture, int tabIndex,
                          bool visible = true) {
    // Gives a window-coloured back and text, a flat border and the picture's name; only a caller
    // passing false for visible starts it hidden.
    return {.name = std::move(name),
            .kind = Kind::PictureBox,
            .container = std::move(container),
            .rect = rect,
            .back = windowBack,
            .fore = windowText,
            .border = Border::Flat,
            .visible = visible,
            .tabIndex = tabIndex,
            .picture = std::move(picture)};
}

// Callers pass 0 upward for buttons in a named group (cmdStopScreenSaver, cmdSearchAlpha,
// cmdKeypad, cmdCall) and -1 for a lone button.
ElementDesign button(QString name, int index, QString container, TwipsRect rect, QString caption,
                     FontDesign font, int tabIndex) {
    return {.name = std::move(name),
            .index = index,
            .kind = Kind::CommandButton,
            .container = std::move(container),
            .rect = rect,
            .text = std::move(caption),
            .font = std::move(font),
            .tabIndex = tabIndex};
}

ElementDesign frame(QString name, QString container, TwipsRect rect, int tabIndex) {
    return {.name = std::move(name),
            .kind = Kind::Frame,
            .container = std::move(container),
            .rect = rect,
            .border = Border::Etched,
            .tabIndex = tabIndex};
}

ElementDesign timer(QString name) {
    return {.name = std::move(name), .kind = Kind::Timer};
}

// The letter buttons stand in three columns; "X" is a little wider and "Z" moved left.
ElementDesign letterButton(int i) {
    // Index i sits in column i % 3 and row i / 3, 960 twips across and 480 down: i = 4 ('E') lands
    // at left 1200, top 2640.
    TwipsRect rect{240.0f + 960.0f * static_cast<float>(i % 3), 2160.0f + 480.0f * static_cast<float>(i / 3),
                   945, 495};
    if (i == 23)
        rect.width = 975;
    // Without this, 'Z' (i = 25) would sit at left 1200, top 6000, under 'W'.
    if (i == 25) {
        rect.left = 1140;
        rect.width = 1005;
    }
    // Tab order runs backwards, 'A' = 26 down to 'W' = 4, then 'X' 60, 'Y' 3, 'Z' 2; the array
    // lookup needs i from 23 to 25.
    const int tabIndex = i <= 22 ? 26 - i : std::array{60, 3, 2}[static_cast<size_t>(i - 23)];
    return button("cmdSearchAlpha", i, "fraSearchAlphaButtons", rect, QString(QChar(u'A' + i)),
                  {"Arial", 12.0f, true}, tabIndex);
}

// The digit keys are set out like a telephone keypad, "0" under "8".
ElementDesign digitKey(int digit) {
    constexpr std::array<float, 3> columns{60, 1170, 2280};
    constexpr std::array<float, 4> rows{2760, 3420, 4080, 4740};
    // Looked up by digit, not by cell: digit 0 takes 40, digit 1 takes 29.
    constexpr std::array<int, 10> tabIndexes{40, 29, 30, 32, 33, 34, 35, 36, 37, 38};
    // Digits 1 to 9 fill cells 0 to 8 row by row, and 0 takes cell 10: digit 5 is cell 4, at 1170,
    // 3420; digit 0 lands at 1170, 4740, between the star key and the language button.
    const int cell = digit == 0 ? 10 : digit - 1;
    return button("cmdKeypad", digit, "fraKeypadArea",
                  {columns[static_cast<size_t>(cell % 3)], rows[static_cast<size_t>(cell / 3)], 1095, 615},
                  QString::number(digit), arialKey, tabIndexes[static_cast<size_t>(digit)]);
}

std::vector<ElementDesign> makeLayout() {
    std::vector<ElementDesign> t;
    const auto add = [&t](ElementDesign design) { t.push_back(std::move(design)); };

    add(flatPicture("picScreensaver", "", {1740, 1140, 12015, 9195}, "screensaver", 63));
    // Index 1 is added before index 0; the two share top and size and differ only in left.
    add(button("cmdStopScreenSaver", 1, "picScreensaver", {8040, 4500, 3255, 1515}, "Français",
               {"MS Sans Serif", 24, true}, 65));
    add(button("cmdStopScreenSaver", 0, "picScreensaver", {720, 4500, 3255, 1515}, "English",
               {"MS Sans Serif", 24, true}, 64));

    add(flatPicture("picHeader", "", {1740, 1140, 11985, 1545}, "header", 0));
    add({.name = "cmdHotButton",
         .index = 0,
         .kind = Kind::CommandButton,
         .container = "picHeader",
         .rect = {5520, 300, 915, 915},
         .back = OleColor(0x00400000),
         .tabIndex = 67,
         .picture = "concierge",
         .pressedPicture = "concierge-pressed"});

    // Starts hidden, over an area the keypad and instructions frames also cover from the same left
    // edge, 10260.
    add({.name = "fraSearchAlphaButtons",
         .kind = Kind::Frame,
         .rect = {10260, 2640, 3435, 6945},
         .border = Border::Etched,
         .visible = false,
         .tabIndex = 1});
    add(flatPicture("picAlphaSearchInstructionsFrench", "fraSearchAlphaButtons", {120, 480, 3195, 1335},
                    "letter-search-fr", 62));
    add(flatPicture("picAlphaSearchInstructionsEnglish", "fraSearchAlphaButtons", {120, 480, 3195, 1335},
                    "letter-search-en", 61));
    // 'X' (23) goes in after 'Y' and 'Z', so it comes last among the letters.
    for (const int i :
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 23})
        add(letterButton(i));

    add({.name = "fraInstructions",
         .kind = Kind::Frame,
         .rect = {10260, 2760, 3435, 1455},
         .text = "Instructions:",
         .font = sansBold12,
         .border = Border::Etched,
         .tabIndex = 49});
    add(flatPicture("picInstructionsDefaultFrench", "fraInstructions", {120, 300, 3255, 1005},
                    "instructions-fr", 51, false));
    add(flatPicture("picInstructionsDefault", "fraInstructions", {120, 300, 3255, 1005}, "instructions-en",
                    50));

    add(frame("fraKeypadArea", "", {10260, 2580, 3465, 7035}, 27));
    add(frame("fraSystemTime", "fraKeypadArea", {360, 6180, 2715, 675}, 43));
    add({.name = "lblSystemTime",
         .kind = Kind::Label,
         .container = "fraSystemTime",
         .rect = {120, 210, 2475, 345},
         .text = "SystemTime",
         .font = {"Arial", 14.25f, true},
         .fore = OleColor(0x000000C0),
         .align = Align::Center,
         .tabIndex = 44});
    add(button("cmdCancel", -1, "fraKeypadArea", {60, 5430, 3315, 615}, "Cancel", arialKey, 42));
    add(button("cmdToggleLanguage", -1, "fraKeypadArea", {2280, 4740, 1095, 615}, "Français",
               {"Arial", 9.75f, true}, 41));
    // Keypad entries go in as 0, star, 9 down to 3, the code box, then 2 and 1; that order, not
    // digit order, is their order within fraKeypadArea.
    add(digitKey(0));
    add(button("cmdStar", -1, "fraKeypadArea", {60, 4740, 1095, 615}, "*", arialKey, 39));
    for (int digit = 9; digit >= 3; --digit)
        add(digitKey(digit));
    add({.name = "txtSuiteCode",
         .kind = Kind::TextBox,
         .container = "fraKeypadArea",
         .rect = {60, 1740, 3345, 900},
         .font = {"Arial", 32.25f, true},
         .back = OleColor(0x00FFFFFF),
         .fore = windowText,
         .border = Border::Sunken,
         .align = Align::Center,
         .tabIndex = 31});
    add(digitKey(2));
    add(digitKey(1));
    // A 30-twip strip across the top of the keypad frame.
    add({.name = "Picture2",
         .kind = Kind::PictureBox,
         .container = "fraKeypadArea",
         .rect = {0, 0, 3555, 30},
         .border = Border::Sunken,
         .tabIndex = 28});

    add(frame("fraSearch", "", {1740, 8640, 8445, 975}, 57));
    add(button("cmdListAll", -1, "fraSearch", {120, 180, 3615, 705}, "List All", sansBold12, 59));
    add(button("cmdSearchByName", -1, "fraSearch", {3780, 180, 4485, 705}, "Search By Name", sansBold12, 58));

    add(frame("fraStatusBar", "", {1740, 9540, 12015, 765}, 47));
    add({.name = "lblStatus",
         .kind = Kind::Label,
         .container = "fraStatusBar",
         .rect = {60, 300, 11805, 315},
         .text = "Idle",
         .font = {"Arial", 12.0f, true},
         .fore = OleColor(0x00008000),
         .align = Align::Center,
         .tabIndex = 48});

    add(frame("fraDirectoryScrollandSearch", "", {1740, 2580, 8535, 7065}, 45));
    add({.name = "VScroll1",
         .kind = Kind::VScrollBar,
         .container = "fraDirectoryScrollandSearch",
         .rect = {7440, 120, 1005, 5925},
         .tabIndex = 46,
         .scroll = {.min = 0, .max = -2500, .smallChange = 100, .largeChange = 2000}});
    add({.name = "fraDirectory",
         .kind = Kind::Frame,
         .container = "fraDirectoryScrollandSearch",
         .rect = {60, 0, 7365, 8505},
         .border = Border::None,
         .tabIndex = 54});
    add(button("cmdCall", 0, "fraDirectory", {6540, 240, 765, 675}, "Call", {"Arial", 9.75f, true}, 55));
    add({.name = "lblName",
         .index = 0,
         .kind = Kind::Label,
         .container = "fraDirectory",
         .rect = {90, 240, 6405, 675},
         .font = {"Arial", 21.75f, false},
         .back = windowBack,
         .border = Border::Sunken,
         .tabIndex = 56});

    // Covers the whole window, the same 15375 by 11235 twips that entravoWindow gives it.
    add({.name = "picBackground",
         .kind = Kind::PictureBox,
         .rect = {0, 0, 15375, 11235},
         .border = Border::Sunken,
         .tabIndex = 66,
         .picture = "backdrop"});

    for (const char* name : {"tmrClearStatusAndCode", "tmrResetDirectory", "tmrSystemTimer", "tmrRingerTimer",
                             "tmrDoorOpenMessage", "tmrWelcomeMessage"})
        add(timer(name));
    return t;
}

} // namespace

WindowDesign entravoWindow() {
    return {
        .name = "frmEntravo", .caption = "Vexa Panel Demo", .width = 15375, .height = 11235, .icon = "icon"};
}

const std::vector<ElementDesign>& entravoLayout() {
    // Built by the first call, which concurrent first callers wait for, then kept for the
    // program's life, so callers may hold the reference.
    static const std::vector<ElementDesign> layout = makeLayout();
    return layout;
}

} // namespace vexa
