# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT

"""What a screen reader gets of the fixture window through AT-SPI.

Run by run_atspi_test.sh while the fixture runs; exits 0 when every check holds.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

APP = 'kivatspi_fixture'
failures = []


def check(condition, message):
    print(('ok    ' if condition else 'FAIL  ') + message)
    if not condition:
        failures.append(message)


def find_app():
    deadline = time.time() + 20
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == APP:
                return app
        time.sleep(0.2)
    return None


def descendants(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def text_of(acc):
    text = acc.queryText()
    return text.getText(0, -1)


app = find_app()
if app is None:
    print('FAIL  the fixture did not appear on the accessibility bus')
    sys.exit(1)

nodes = list(descendants(app))
texts = {n.name: n for n in nodes if n.getRoleName() == 'text'}
check('Message history' in texts, 'the history is a text named "Message history" (names: %r)' % list(texts))
check('Message' in texts, 'the compose view is a text named "Message"')
history = texts.get('Message history')
compose = texts.get('Message')
if history is None or compose is None:
    sys.exit(1)

read = text_of(history)
print('      history reads %r' % read)
check(read == 'Ann: the notes are at example.org/notes Append button pay at bank.example.com Poll: Lunch? 3 votes',
      'the hosted controls read as their describe() text')
check('\ufffc' not in read, 'no object replacement character reaches the reader')
composed = text_of(compose)
print('      compose view reads %r' % composed)
check(composed == 'Look picture: beach.jpg', 'the thumbnail reads as "picture: <file name>"')

links = [n for n in descendants(history) if n.getRoleName() == 'link']
check(len(links) == 2, 'the history has two children of role link')
if len(links) == 2:
    other = links[1]
    print('      the second link: %r, described %r' % (other.name, other.description))
    check(other.name == 'bank.example.com', 'the second link is named by its text (%r)' % other.name)
    check(other.description.startswith('https://evil.example.net/\n')
          and 'address at bank.example.com, but the link goes to evil.example.net' in other.description,
          'the second link carries the warning of its tooltip (%r)' % other.description)
if links:
    link = links[0]
    check(link.name == 'example.org/notes', 'the link is named by its text (%r)' % link.name)
    check(link.description == 'https://example.org/notes', 'the link describes its target (%r)' % link.description)
    actions = link.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    check('Press' in names, 'the link can be pressed (%r)' % names)
    try:
        extents = link.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check(extents.width > 0 and extents.height > 0, 'the link has a place on the screen')
    except NotImplementedError:
        check(False, 'the link has a component')
    print('      interfaces of the link: %s' % ', '.join(pyatspi.listInterfaces(link)))
print('      interfaces of the history: %s' % ', '.join(pyatspi.listInterfaces(history)))

buttons = [n for n in descendants(history) if n.getRoleName() == 'push button' and n.name == 'Append']
check(len(buttons) == 1, 'the hosted button is reachable in the history, named by its text')
cards = [n for n in descendants(history) if n.name == 'Poll: Lunch? 3 votes']
print('      hosted widgets: %r' % [(n.getRoleName(), n.name) for n in descendants(history)
                                    if n.getRoleName() not in ('link', 'label', 'filler')])
check(len(cards) == 1, 'the hosted card is named by its describe() text')

# A new message appended at the end is announced as a text insertion.
before = history.queryText().characterCount
inserted = []


def on_insert(event):
    if event.source == history:
        inserted.append((event.detail1, event.any_data))


pyatspi.Registry.registerEventListener(on_insert, 'object:text-changed:insert')
if buttons:
    buttons[0].queryAction().doAction(0)
loop = GLib.MainLoop()


def poll():
    if ''.join(text for _, text in inserted).endswith('Poll: Tacos 1'):
        loop.quit()
        return False
    return True


GLib.timeout_add(50, poll)
GLib.timeout_add_seconds(15, loop.quit)
loop.run()
print('      insertions: %r' % inserted)
check(bool(inserted) and inserted[0][0] == before, 'the insertion starts where the text ended (%d)' % before)
check([text for _, text in inserted] == ['\nBen: Poll: Tacos 1'], 'the appended message is announced as one insertion of its text')
check(text_of(history).endswith('\nBen: Poll: Tacos 1'), 'the history reads the new message')

# Focusing the link through its action moves the keyboard focus there, and the
# reader is told.
if links:
    focused = []

    def on_focus(event):
        if event.detail1 == 1:
            focused.append(event.source)

    pyatspi.Registry.registerEventListener(on_focus, 'object:state-changed:focused')
    actions = links[0].queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    actions.doAction(names.index('SetFocus'))
    loop = GLib.MainLoop()
    GLib.timeout_add(50, lambda: (loop.quit(), False)[1] if focused else True)
    GLib.timeout_add_seconds(15, loop.quit)
    loop.run()
    check(any(source == links[0] for source in focused), 'the focused link is announced')
    check(links[0].getState().contains(pyatspi.STATE_FOCUSED), 'the link says it has the focus')

sys.exit(1 if failures else 0)
