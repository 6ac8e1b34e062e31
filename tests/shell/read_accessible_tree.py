#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Reads the window of the running program over AT-SPI, as a screen reader does, and checks what
# it would announce; with "press-exit", presses "Esci" through its action and checks the answer.
#
# Usage: read_accessible_tree.py check ROGUE_NAME | press-exit (ROGUE_NAME holds markup of its own)
import sys
import time

import pyatspi


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def application():
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Dialsentry":
                return app
        time.sleep(0.1)
    fail("no application named Dialsentry on the accessibility bus")


def frame_of(app):
    frames = [child for child in app if child.getRoleName() == "frame"]
    if len(frames) != 1:
        fail(f"the top level is {[child.getRoleName() for child in app]}, not one frame")
    return frames[0]


def named(node):
    return [(child.getRoleName(), child.name) for child in node]


def markup(text):
    return any(mark in text for mark in ("<p", "</", "&lt;", "&amp;", "&nbsp;", "\u00a0"))


def walk(node):
    yield node
    if node.getRoleName() in ("list", "text"):  # rows and parts of a control named above
        return
    for child in node:
        yield from walk(child)


def check(hung_up):
    frame = frame_of(application())
    if frame.name != "Quorvel - Dialsentry":
        fail(f"the frame is named {frame.name!r}")
    expected = [("label", "Quorvel - Dialsentry"), ("push button", "Riduci a icona"),
                ("push button", "Esci"), ("page tab", "Principale"),
                ("page tab", "Informazioni"), ("panel", "Informazioni"),
                ("panel", "Principale")]
    if named(frame) != expected:
        fail(f"the frame holds {named(frame)}")
    for node in walk(frame):
        role = node.getRoleName()
        if role in ("image", "filler", "panel", "frame") and not node.name:
            fail(f"an unnamed {role} is in the tree")
        if markup(node.description.replace(hung_up, "")):
            fail(f"the description of {node.name!r} is markup: {node.description!r}")
    status = [node for node in walk(frame) if node.name == "CONNESSIONE INTERROTTA!" or
              node.name == "Nessuna connessione attiva"]
    if not status:
        fail("no status line in the tree")
    # The last hang-up's words: the rogue's, or those of a connection hung up with it.
    described = status[0].description
    if not described.startswith("Ultima interruzione: "):
        fail(f"the status line is described as {described!r}")
    print("tree read:", named(frame))


def press_exit():
    frame = frame_of(application())
    buttons = [child for child in frame if child.name == "Esci"]
    if not buttons:
        fail("no Esci in the tree")
    action = buttons[0].queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail(f"Esci offers {names}")
    # Raises when the program ends before it answers.
    if not action.doAction(names.index("Press")):
        fail("the press was refused")
    print("Esci pressed and answered")


if sys.argv[1] == "check":
    check(sys.argv[2])
else:
    press_exit()
