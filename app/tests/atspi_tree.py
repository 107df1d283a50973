# SPDX-FileCopyrightText: 2026 The Velumin developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The program's accessibility tree over AT-SPI: every shown control with its role and name, checked
against the catalogue, and the text event the prompt box sends when a drill puts a word in it.

Usage: atspi_tree.py PID WINDOW_ID  (inside the session bus of the program, under its X display)
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PID, WID = int(sys.argv[1]), sys.argv[2]

# (role, name) of the 37 controls of the window; the count label holds the row count from start-up.
COUNT = object()
EXPECTED = [
    ('panel', '词库选择'), ('panel', '默写类型'), ('panel', '背默'), ('panel', '顺序选择'),
    ('label', '已选词库总数：'), ('label', COUNT),
    ('push button', '选词库'), ('push button', '背默'), ('push button', '上一个（←）'),
    ('push button', '加入易忘词库（↑）'), ('push button', '显示全部（空格）'),
    ('push button', '删除易忘词库（↓）'), ('push button', '下一个（→）'),
    ('radio button', '新标准日本语初级全部'), ('radio button', '新标准日本语初级上册'),
    ('radio button', '新标准日本语初级下册'), ('radio button', '自选课文词库'),
    ('text', '起始课文'), ('label', '至'), ('text', '结束课文'), ('radio button', '易忘词库'),
    ('check box', '单词'), ('check box', '短语'),
    ('radio button', '显示日文（假名）'), ('radio button', '显示假名'), ('radio button', '显示中文'),
    ('radio button', '混合'),
    ('label', '显示类型：'), ('label', '易忘词标记'), ('label', '背默进度：'), ('label', '背默进度'),
    ('text', '题目'), ('label', '显示全部：'), ('text', '全部内容'),
    ('radio button', '顺序背默'), ('radio button', '随机抽取'), ('text', '抽取数'),
]
# The spin arrows of the two lesson boxes.
ARROWS = [('filler', '起始课文微调'), ('push button', '增加'), ('push button', '减少'),
          ('filler', '结束课文微调'), ('push button', '增加'), ('push button', '减少')]


def application():
    for _ in range(50):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == PID:
                return app
        time.sleep(0.1)
    sys.exit('FAIL: the program is not on the accessibility bus')


def shown(node):
    """The shown objects under node, in tree order; a text box's own parts (viewport, scroll bars)
    belong to it and are left out."""
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        yield child
        if child.getRoleName() != 'text':
            yield from shown(child)


def main():
    failures = []
    app = application()
    frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
    window = next((f for f in frames if f.name == 'Velumin'), None)
    if window is None:
        sys.exit('FAIL: no window named Velumin')
    objects = list(shown(window))
    print('%d shown objects under the window:' % len(objects))
    for o in objects:
        print('  %-13s %s' % (o.getRoleName(), o.name))

    found = [(o.getRoleName(), o.name) for o in objects]
    for role, name in EXPECTED + ARROWS:
        match = next((f for f in found if f[0] == role and (f[1] == name or (name is COUNT and f[1].isdigit()))),
                     None)
        if match is None:
            failures.append('no %s named %s' % (role, 'the row count' if name is COUNT else name))
        else:
            found.remove(match)
    for role, name in found:
        failures.append('unexpected %s %r' % (role, name))
    controls = len(objects) - len(ARROWS)
    if controls != 37:
        failures.append('%d controls shown, not 37' % controls)

    # The prompt box tells of its new text in one event, without the focus moving to it.
    prompt = next(o for o in objects if o.name == '题目')
    events = []

    def on_event(event):
        if event.source.name == '题目':
            events.append((event.type, event.any_data))

    pyatspi.Registry.registerEventListener(on_event, 'object:text-changed')

    def drill():
        for x, y in ((48, 396), (136, 396)):  # 选词库, then 背默
            subprocess.run(['xdotool', 'mousemove', '--window', WID, '--sync', str(x), str(y), 'click', '1'],
                           check=True)
            time.sleep(0.3)
        GLib.timeout_add(1000, pyatspi.Registry.stop)
        return False

    GLib.timeout_add(200, drill)
    pyatspi.Registry.start()
    text = prompt.queryText().getText(0, -1)
    print('prompt %r; its events: %r' % (text, events))
    inserts = [data for kind, data in events if kind == 'object:text-changed:insert']
    if not text:
        failures.append('the drill wrote no prompt')
    if inserts != [text]:
        failures.append('the prompt change was told as %r, not as one insert of %r' % (inserts, text))
    if any(o.getState().contains(pyatspi.STATE_FOCUSED) for o in [prompt]):
        failures.append('the prompt took the focus')

    for f in failures:
        print('FAIL: ' + f)
    print('accessibility: all checks passed' if not failures else 'accessibility: %d check(s) failed' % len(failures))
    return 1 if failures else 0


sys.exit(main())
