#!/usr/bin/env python3
"""Checks that every source under src/ includes only headers of modules it links.

A module is a folder src/<m> declared by kv_add_module(<m> ... LIBS ... PRIVATE ...); a
file that its EXCLUDE names belongs to the executable that add_executable() builds from it
and links through target_link_libraries(). A file may include a header of its own module
and of every module reached through the links, directly or through a linked module's
PUBLIC links. The links between modules must not form a cycle.

    check_includes.py SRC_DIR      prints each wrong include, exits 1 when there is one
    check_includes.py --self-test  checks the checker on a small tree of its own
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"', re.M)
CALL = re.compile(r'\b(kv_add_module|add_executable|target_link_libraries)\s*\(([^)]*)\)', re.S)
KEYWORDS = {'SOURCES', 'LIBS', 'PRIVATE', 'PUBLIC', 'INTERFACE', 'EXCLUDE'}


def words(text):
    text = re.sub(r'#[^\n]*', '', text)
    return text.split()


def kv_names(items):
    return [w[len('kv::'):] for w in items if w.startswith('kv::')]


def read_tree(src):
    """Returns (modules, executables): modules[m] = (public, private) links;
    executables[file path] = links of the executable built from that file."""
    modules, executables = {}, {}
    for m in sorted(os.listdir(src)):
        path = os.path.join(src, m, 'CMakeLists.txt')
        if not os.path.isfile(path):
            continue
        with open(path, encoding='utf-8') as f:
            text = f.read()
        exe_files, exe_links = {}, {}
        for call, args in CALL.findall(text):
            w = words(args)
            if call == 'kv_add_module':
                part, public, private = None, [], []
                for item in w[1:]:
                    if item in KEYWORDS:
                        part = item
                    elif part == 'LIBS':
                        public.append(item)
                    elif part == 'PRIVATE':
                        private.append(item)
                modules[w[0]] = (kv_names(public), kv_names(private))
            elif call == 'add_executable':
                exe_files[w[0]] = [x for x in w[1:] if x.endswith('.cpp')]
            else:
                exe_links.setdefault(w[0], []).extend(kv_names(w[1:]))
        for exe, files in exe_files.items():
            for f in files:
                executables[os.path.join(m, f)] = exe_links.get(exe, [])
    return modules, executables


def find_cycle(modules):
    state = {}

    def visit(m, trail):
        state[m] = 'open'
        pub, priv = modules.get(m, ([], []))
        for n in pub + priv:
            if state.get(n) == 'open':
                return trail[trail.index(n):] + [n]
            if n not in state:
                found = visit(n, trail + [n])
                if found:
                    return found
        state[m] = 'done'
        return None

    for m in modules:
        if m not in state:
            found = visit(m, [m])
            if found:
                return found
    return None


def reach(modules, links):
    """Every module a file may include given its links: the links, and the PUBLIC
    links of each reached module in turn."""
    seen, todo = set(), list(links)
    while todo:
        m = todo.pop()
        if m in seen:
            continue
        seen.add(m)
        todo.extend(modules.get(m, ([], []))[0])
    return seen


def check(src):
    modules, executables = read_tree(src)
    problems = []
    if not modules:
        return ['no module found under ' + src]
    cycle = find_cycle(modules)
    if cycle:
        problems.append('modules link in a cycle: ' + ' -> '.join(cycle))
    for m in sorted(modules):
        pub, priv = modules[m]
        allowed_module = reach(modules, pub + priv) | {m}
        folder = os.path.join(src, m)
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(root, name)
                rel = os.path.relpath(path, src)
                allowed = allowed_module
                if rel in executables:
                    allowed = reach(modules, executables[rel]) | {m}
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if target in modules and target not in allowed:
                        problems.append(f'{rel}: includes "{target}/..." but {m} does not link kv::{target}')
    return problems


def self_test():
    cases = [
        # (the tree's files, what the check should find)
        ({'a/CMakeLists.txt': 'kv_add_module(a SOURCES A.h LIBS Qt6::Core)',
          'b/CMakeLists.txt': 'kv_add_module(b SOURCES B.cpp LIBS kv::a\n  PRIVATE kv::c)',
          'c/CMakeLists.txt': 'kv_add_module(c SOURCES C.h LIBS kv::a)',
          'd/CMakeLists.txt': 'kv_add_module(d EXCLUDE main.cpp SOURCES D.h LIBS kv::b)\n'
                              'add_executable(D main.cpp)\ntarget_link_libraries(D PRIVATE kv::d kv::c)',
          'a/A.h': '#include <QString>\n',
          'b/B.cpp': '#include "a/A.h"\n#include "c/C.h"\n#include "b/B.h"\n',
          'c/C.h': '#include "a/A.h"\n',
          'd/D.h': '#include "b/B.h"\n#include "a/A.h"\n',
          'd/main.cpp': '#include "c/C.h"\n#include "ui_X.h"\n'}, []),
        # a module's private link is not passed on; a header of a module not linked at all
        ({'a/CMakeLists.txt': 'kv_add_module(a SOURCES A.h)',
          'b/CMakeLists.txt': 'kv_add_module(b SOURCES B.h PRIVATE kv::a)',
          'c/CMakeLists.txt': 'kv_add_module(c SOURCES C.h LIBS kv::b)',
          'a/A.h': '', 'b/B.h': '',
          'c/C.h': '  #  include "a/A.h"\n'}, ['c/C.h: includes "a/..."']),
        ({'a/CMakeLists.txt': 'kv_add_module(a SOURCES A.h)',
          'b/CMakeLists.txt': 'kv_add_module(b SOURCES B.h)',
          'a/A.h': '#include "b/B.h"\n', 'b/B.h': ''}, ['a/A.h: includes "b/..."']),
        ({'a/CMakeLists.txt': 'kv_add_module(a SOURCES A.h LIBS kv::b)',
          'b/CMakeLists.txt': 'kv_add_module(b SOURCES B.h LIBS kv::a)',
          'a/A.h': '', 'b/B.h': ''}, ['modules link in a cycle']),
    ]
    failed = 0
    for number, (files, expected) in enumerate(cases, 1):
        with tempfile.TemporaryDirectory() as src:
            for rel, text in files.items():
                os.makedirs(os.path.join(src, os.path.dirname(rel)), exist_ok=True)
                with open(os.path.join(src, rel), 'w', encoding='utf-8') as f:
                    f.write(text)
            found = check(src)
        ok = len(found) == len(expected) and all(
            any(p.startswith(e) for p in found) for e in expected)
        if not ok:
            failed += 1
            print(f'case {number}: expected {expected}, found {found}')
    print(f'{len(cases) - failed} passed, {failed} failed')
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if not problems:
        print('every include is of a linked module')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
