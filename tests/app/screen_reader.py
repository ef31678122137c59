#!/usr/bin/python3
"""A screen reader at the real panel, through AT-SPI on a private accessibility bus.

Run by screen_reader.sh inside its own D-Bus session and X server. It reads the panel as a
screen reader does (names, roles, states), presses elements through their actions, and
listens for what a screen reader speaks without the focus: a notification that shows. The
panel's --trace tells what each press really did.

Checks:
  - the window is called "Vexa Panel Demo";
  - the pictures with words are named by their words, in the language they show; the
    decorative ones (backdrop, header band, the thin rule) are not there at all, and what they
    hold (the concierge button) stands in their place;
  - behind the welcome screen the directory's Call buttons, Cancel and the concierge button
    are not showing, and pressing them does nothing;
  - behind the letter pane, what it covers is not showing, and pressing it does nothing;
  - a status line is heard once for each change of its text: not when "Idle" is set again;
  - a resident's call is heard: "Dialing..." and then "Ringing", each a status line of the
    panel's own, never the clock;
  - in French every name is French: the concierge button, the code box, the directory, the
    Call buttons and the instructions.
"""

import argparse
import json
import os
import subprocess
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("--panel", required=True)
parser.add_argument("--launcher", required=True)
parser.add_argument("--work", required=True)
parser.add_argument("--listen", type=float, default=0,
                    help="seconds to go on listening after Ringing (a whole call is about 30)")
args = parser.parse_args()

# The accessibility bus of this session, before anything asks for it.
bus = subprocess.Popen([args.launcher, "--launch-immediately"], stdout=subprocess.DEVNULL,
                       stderr=open(os.path.join(args.work, "bus.log"), "w"))

import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

trace_path = os.path.join(args.work, "trace")
log_path = os.path.join(args.work, "panel.log")
env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
           QT_ENABLE_HIGHDPI_SCALING="0", QT_SCALE_FACTOR="1", SDL_AUDIODRIVER="dummy")
panel = subprocess.Popen([args.panel, "--trace"], stdout=open(trace_path, "w"),
                         stderr=open(log_path, "w"), env=env)
start = time.monotonic()
context = GLib.MainContext.default()


def finish(code):
    panel.kill()
    panel.wait()
    # Asked, the launcher takes its bus down with it; killed, it would leave the bus running.
    bus.terminate()
    try:
        bus.wait(5)
    except subprocess.TimeoutExpired:
        bus.kill()
        bus.wait()
    sys.exit(code)


def fail(message):
    print("FAILED: " + message)
    print("--- heard so far:")
    for line in heard_log():
        print(line)
    print("--- the panel's trace, last lines:")
    try:
        with open(trace_path) as f:
            for line in f.readlines()[-25:]:
                print(line, end="")
    except OSError:
        pass
    print("--- the panel's messages:")
    try:
        with open(log_path) as f:
            print(f.read(), end="")
    except OSError:
        pass
    finish(1)


def trace():
    lines = []
    with open(trace_path) as f:
        for line in f:
            try:
                lines.append(json.loads(line))
            except ValueError:
                pass  # a line still being written
    return lines


def inputs(since):
    return [line for line in trace()[since:] if "in" in line]


def pump(seconds, until=lambda: False):
    """Delivers AT-SPI events for at most `seconds`, until `until()` holds."""
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        if time.monotonic() >= end:
            return False
        if panel.poll() is not None:
            fail("the panel exited with status %d" % panel.returncode)
        time.sleep(0.02)


# What a screen reader speaks without the focus: a notification (or alert) that shows.
heard = []


def on_showing(event):
    if not event.detail1:
        return
    try:
        role = event.source.getRole()
        name = event.source.name
    except Exception:
        return
    if role in (pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_ALERT):
        heard.append((time.monotonic() - start, name))


def heard_log():
    return ["%6.2f s  %s" % (t, name) for t, name in heard]


def heard_texts():
    return [name for _, name in heard]


pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.name == "vexa-panel" and app.childCount > 0:
                return app
        except Exception:
            pass
    return None


app = None


def app_found():
    global app
    app = find_app()
    return app is not None


if not pump(30, app_found):
    fail("the panel did not appear on the accessibility bus")


def walk():
    """Every accessible of the panel, depth first: [(accessible, name, role)]."""
    found = []

    def visit(acc):
        try:
            found.append((acc, acc.name, acc.getRole()))
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is not None:
                    visit(child)
        except Exception as error:
            print("could not read an element: %s" % error)

    visit(app)
    return found


def find(elements, name, role=None):
    for acc, n, r in elements:
        if n == name and (role is None or r == role):
            return acc
    return None


def named(elements, name, role=None):
    acc = find(elements, name, role)
    if acc is None:
        fail('no element named "%s" on the bus (of %d read)' % (name, len(elements)))
    return acc


# The words of the pictures, as the panel's texts table gives them.
WELCOME = ("Welcome. Bienvenue! The Harbourview. To Begin: Touch. Pour d\u00e9buter: Touchez. "
           "1480 Harbour Street West.")
CODE_EN = "1. Find the code from the list. 2. Enter code using the keypad."
CODE_FR = "1. Trouvez le code sur la liste. 2. Entrez le code au clavier."
LETTERS_EN = "To locate a person by name: Use the keys below to enter the first letter of the last name."
ENGLISH_NAMES = ["Concierge", "Suite code", "Directory"]
FRENCH_NAMES = ["Conciergerie", "Code de la suite", "R\u00e9pertoire"]


def check_picture(elements, words, shown=True):
    acc = named(elements, words)
    if showing(acc) != shown:
        fail('the picture "%s" is %s' % (words, "not showing" if shown else "showing"))
    return acc


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def press(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == "press":
            action.doAction(i)
            return
    fail('"%s" has no Press action' % acc.name)


def middle(acc):
    r = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return r.x + r.width // 2, r.y + r.height // 2


def rect(acc):
    r = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return r.x, r.y, r.width, r.height


def traced(fragment):
    with open(trace_path) as f:
        return fragment in f.read()


# The window: shown, its first frame drawn, and named.
if not pump(30, lambda: traced('"ev":"Load"')):
    fail("the panel did not load")
elements = walk()
windows = [acc for acc, _, role in elements if role in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW)]
if not windows or windows[0].name != "Vexa Panel Demo":
    fail('the window is called "%s", not "Vexa Panel Demo"' % (windows[0].name if windows else "?"))

# The welcome screen reads out its words. The decorative pictures are not there at all: nothing
# but the window itself stands where one of them lies, and the concierge button stands where
# the header band was, in the window.
welcome = check_picture(elements, WELCOME)
places = subprocess.run([args.panel, "--list-elements"], capture_output=True, text=True,
                        env=dict(env, QT_QPA_PLATFORM="offscreen"), check=True).stdout
decorative = {}
for line in places.splitlines():
    place = json.loads(line)
    if place["name"] in ("picBackground", "picHeader", "Picture2"):
        decorative[(place["x"], place["y"], place["width"], place["height"])] = place["name"]
if len(decorative) != 3:
    fail("--list-elements did not give the three decorative pictures: %s" % decorative)
wx, wy, _, _ = rect(windows[0])
for acc, name, role in elements:
    if role in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_APPLICATION):
        continue
    x, y, w, h = rect(acc)
    if (x - wx, y - wy, w, h) in decorative:
        fail('a %s "%s" stands where %s lies' % (acc.getRoleName(), name, decorative[(x - wx, y - wy, w, h)]))
concierge = named(elements, "Concierge", pyatspi.ROLE_PUSH_BUTTON)
if concierge.parent is None or concierge.parent.name != "Vexa Panel Demo":
    fail('the concierge button\'s parent is "%s", not the window' %
         (concierge.parent.name if concierge.parent else None))
print("pictures: the welcome screen reads its words; %s are not presented" % ", ".join(sorted(decorative.values())))

# Behind the welcome screen: nothing of the panel shows, and pressing it does nothing.
english = named(elements, "English", pyatspi.ROLE_PUSH_BUTTON)
if not showing(english):
    fail('the welcome screen\'s "English" is not showing')
behind = ["Call 1301 Folland, Vera", "Cancel", "Concierge"]
for name in behind:
    acc = named(elements, name, pyatspi.ROLE_PUSH_BUTTON)
    if showing(acc):
        fail('"%s" is showing behind the welcome screen' % name)
# "English" pressed after them is the one input the panel writes: it handles presses in the
# order they come, so once that one's line is there, nothing of theirs can still be on its way.
mark = len(trace())
for name in behind:
    press(named(elements, name, pyatspi.ROLE_PUSH_BUTTON))

# In: the welcome screen goes, and the directory is there. The status line is set to "Idle",
# which it read already: nothing is heard, and nothing when Cancel sets it once more (the call
# below shows it: what it hears first is "Dialing...").
press(english)
if not pump(5, lambda: traced('"in":"Click","el":"cmdStopScreenSaver(0)"')):
    fail('pressing "English" did not reach the panel')
if [line.get("el") for line in inputs(mark)] != ["cmdStopScreenSaver(0)"]:
    fail("a press behind the welcome screen reached the panel: %s" % inputs(mark)[:-1])
print("behind the welcome screen: %s not showing, their presses did nothing" % ", ".join(behind))
elements = walk()
cancel = named(elements, "Cancel", pyatspi.ROLE_PUSH_BUTTON)
if not showing(cancel):
    fail('"Cancel" is not showing after "English"')
press(cancel)
if not pump(5, lambda: traced('"in":"Click","el":"cmdCancel"')):
    fail('pressing "Cancel" did not reach the panel')
check_picture(elements, CODE_EN)
check_picture(elements, CODE_FR, shown=False)
for name in ENGLISH_NAMES:
    named(elements, name)
print('after "English" and "Cancel": the English instructions read out')

# The letter pane covers part of the panel: what lies under it is not showing, and a press
# on it does nothing.
shown_before = {}
for acc, name, role in elements:
    if role == pyatspi.ROLE_PUSH_BUTTON and name and showing(acc):
        shown_before[name] = acc
press(named(elements, "Search by Name", pyatspi.ROLE_PUSH_BUTTON))
if not pump(5, lambda: traced('"set":"fraSearchAlphaButtons.Visible","v":true')):
    fail('"Search by Name" did not open the letter pane')
pump(0.5)
elements = walk()
letter_f = named(elements, "F", pyatspi.ROLE_PUSH_BUTTON)
if not showing(letter_f):
    fail('the letter "F" is not showing on the letter pane')
check_picture(elements, LETTERS_EN)
pane = letter_f.parent
px, py, pw, ph = rect(pane)
pane_members = {name for acc, name, _ in elements if acc.parent == pane}
covered = []
for name, acc in shown_before.items():
    if name in pane_members:
        continue
    x, y = middle(acc)
    if px <= x < px + pw and py <= y < py + ph:
        covered.append((name, acc))
if not covered:
    fail("the letter pane covers none of the buttons that showed before it opened")
for name, acc in covered:
    if showing(acc):
        fail('"%s" is showing under the letter pane' % name)
# The letter "F" pressed after them is the one input the panel writes.
mark = len(trace())
for _, acc in covered:
    press(acc)

# A resident's call, heard.
press(letter_f)
if not pump(5, lambda: traced('"set":"lblName(1).Caption","v":" 1301 Folland, Vera"')):
    fail('"F" did not bring Folland to row 1')
if [line.get("el") for line in inputs(mark)] != ["cmdSearchAlpha(5)"]:
    fail("a press under the letter pane reached the panel: %s" % inputs(mark)[:-1])
print("under the letter pane: %s not showing, their presses did nothing" %
      ", ".join(name for name, _ in covered))
pump(0.3)
elements = walk()
call = named(elements, "Call 1301 Folland, Vera", pyatspi.ROLE_PUSH_BUTTON)
if not showing(call):
    fail('"Call 1301 Folland, Vera" is not showing after "F"')
first_heard = len(heard)
press(call)
if not pump(5, lambda: traced('"in":"Click","el":"cmdCall(1)"')):
    fail('pressing "Call 1301 Folland, Vera" did not reach the panel')
if not pump(3, lambda: "Dialing..." in heard_texts()[first_heard:]):
    fail('"Dialing..." was not heard after the call was pressed')
if not pump(8, lambda: "Ringing" in heard_texts()[first_heard:]):
    fail('"Ringing" was not heard after "Dialing..."')
call_heard = heard_texts()[first_heard:]
if call_heard.index("Dialing...") > call_heard.index("Ringing"):
    fail('"Ringing" was heard before "Dialing..."')
# The panel's events come in the order it sends them: whatever "English", "Cancel" or the letter
# pane might have said would be heard before "Dialing...".
if heard_texts()[:first_heard + call_heard.index("Dialing...")]:
    fail("heard %s before the call, where the status line only read Idle" %
         heard_texts()[:first_heard + call_heard.index("Dialing...")])

# In French: the status line's new text is heard once, and every name is French.
first_french = len(heard)
toggle = [acc for acc, name, role in elements
          if name == "Fran\u00e7ais" and role == pyatspi.ROLE_PUSH_BUTTON and showing(acc)]
if len(toggle) != 1:
    fail('%d buttons "Fran\u00e7ais" are showing, not the language button alone' % len(toggle))
press(toggle[0])
if not pump(5, lambda: "En Attente" in heard_texts()[first_french:]):
    fail('"En Attente" was not heard after "Fran\u00e7ais"')
pump(0.5)
elements = walk()
for name in FRENCH_NAMES + ["Appelez 1301 Folland, Vera"]:
    if not showing(named(elements, name)):
        fail('"%s" is not showing in French' % name)
for name in ENGLISH_NAMES + ["Call 1301 Folland, Vera"]:
    if find(elements, name) is not None:
        fail('"%s" is still English in French' % name)
check_picture(elements, CODE_FR)
check_picture(elements, CODE_EN, shown=False)
print("in French: %s" % ", ".join(FRENCH_NAMES))

pump(args.listen)

# Each text is heard once for each change: never twice in a row.
texts = heard_texts()
repeated = [texts[i] for i in range(1, len(texts)) if texts[i] == texts[i - 1]]
if repeated:
    fail("heard again though the status line had not changed: %s" % repeated)

# Everything heard was one of the panel's status lines: never the clock.
statuses = {line["v"] for line in trace() if line.get("set") == "lblStatus.Caption"}
stray = [text for text in heard_texts() if text not in statuses]
if stray:
    fail("heard what was never a status line: %s" % stray)

print("heard, in order:")
for line in heard_log():
    print(line)
print("passed in %.1f s" % (time.monotonic() - start))
finish(0)
