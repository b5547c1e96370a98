#!/usr/bin/env python3
"""Every error code the program raises has a text in the shipped resources.

Walks the sources (tests left out) for the codes handed to the language's error reporters, as
numbers or as named constants, and the engine's error table; each language code must have a
non-empty text where the error localizer looks (the code table, else list 35 item code - 1000
for codes above 999, else list 29 item code), each engine number a text of its own. The
resources must not define one text twice. Prints each code that fails, with where it is raised.
"""
import bisect
import collections
import os
import re
import sys
import xml.etree.ElementTree as ET

# The reporters and the position of their code argument.
REPORTERS = {
    'RaiseCallError': 0, 'RaiseCallErrorWithText': 0, 'RaiseLanguageError': 1,
    'RaiseLanguageErrorAt': 1, 'ReportErrorCode': 1, 'RaiseExpressionError': 1,
    'ReportIndexedLanguageError': 2, 'ReportIndexedLanguageErrorWithText': 2,
    'ReportIndexedLanguageErrorWithMacText': 2, 'RaiseFileError': 2,
    'ReportCommandError': 2, 'ReportIndexedError': 2, 'ReportIndexedErrorWithText': 2,
    'ReportIndexedErrorWithNumber': 2, 'ReportErrorWithAction': 1, 'ReportErrorWithPath': 1,
    'ReportListErrorCode': 1, 'ReportListErrorWithDetail': 1, 'ReportFileError': 2,
    'ReportTableFieldError': 2, 'ReportList93Error': 2, 'ReportList93ErrorWithDetail': 2,
    'RaisePathError': 1, 'RaiseSetError': 1, 'RaiseGenericError': 1, 'RaiseFieldError': 1,
    'RaiseListingError': 1, 'ReportIfFailed': 2,
}
# Constants that name language error codes wherever they are used (some reach a reporter through a
# variable): their name's start and the folder that defines them.
ERROR_CONSTANTS = [('kCmdErr', ''), ('kSelectionErr_', 'database'), ('kSetErr_', 'database'),
                   ('kUserFormErr', 'design'), ('kErr', 'commands'), ('kErr', 'resources'),
                   ('kPictureFileErr', 'commands'), ('kDocErr', 'commands'), ('kChannelErr', 'commands'),
                   ('kHTTPErr_', ''), ('kODBCErr', '')]
# The reporters whose action is an item of a string list: the position of the item's index, and
# the list (a number, or the position of the argument that gives it).
ACTIONS = {
    'ReportIndexedError': (1, 91), 'ReportIndexedLanguageError': (1, 91),
    'ReportIndexedLanguageErrorWithText': (1, 91), 'ReportIndexedLanguageErrorWithMacText': (1, 91),
    'ReportIndexedErrorWithText': (1, 91), 'ReportIndexedErrorWithNumber': (1, 91),
    'ReportTableFieldError': (1, 91), 'ReportFileError': (1, 91), 'RaiseFileError': (1, 91),
    'ReportCommandError': (1, 91), 'ReportIfFailed': (1, 91), 'ReportList93Error': (1, 93),
    'ReportList93ErrorWithDetail': (1, 93), 'ReportListError': (4, 'arg3'), 'ReportListErrorCode': (3, 'arg2'),
    'ReportListErrorWithDetail': (3, 'arg2'),
}
CONSTANT = re.compile(r'\b(k\w+)\s*=\s*(-?\d+)\s*[,;}/]')
NAME = re.compile(r'^[A-Za-z_]\w*$')
NUMBER = re.compile(r'^-?\d+$')


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in ('build', '.git', 'Testing', 'tests', 'bench', 'examples')]
        for f in files:
            if f.endswith(('.cpp', '.h')):
                path = os.path.join(folder, f)
                with open(path, errors='replace') as stream:
                    yield os.path.relpath(path, root), stream.read()


def arguments(text, start):
    """The top-level arguments of the call whose parenthesis opens at `start`."""
    depth, current, out = 0, '', []
    for c in text[start:]:
        if c in '([{':
            depth += 1
            if depth == 1:
                continue
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                out.append(current.strip())
                return out
        elif c == ',' and depth == 1:
            out.append(current.strip())
            current = ''
            continue
        elif c == ';' and depth <= 1:
            return None
        current += c
    return None


def values_of(argument, path, constants):
    """The numbers an argument may be: a number, a named constant, either side of a choice."""
    out = []
    for part in re.split(r'[?:]', argument):
        part = part.strip().strip('()').strip()
        if NUMBER.match(part):
            out.append(int(part))
        elif NAME.match(part) and part in constants:
            by_file = constants[part]
            out.extend([by_file[path]] if path in by_file else sorted(set(by_file.values())))
    return out


def local_values(text, offset, name):
    """The numbers a local is given in the function above `offset` (from its opening line on)."""
    start = text.rfind('\n}', 0, offset)
    body = text[start + 1 if start >= 0 else 0:offset]
    pattern = r'\b' + re.escape(name) + r'\s*(?:=\s*|\{\s*)(-?\d+)\s*[;}]'
    return [int(v) for v in re.findall(pattern, body)]


SIGNATURE = re.compile(r'^(?:[\w:<>*&,]+\s+)*?[\w:<>*&]*?\b(\w+)\s*\(', re.M)


def enclosing_function(text, offset):
    """The name and parameter names of the function whose body holds `offset`: functions are
    defined from the line's start, their bodies indented."""
    for m in reversed(list(SIGNATURE.finditer(text, 0, offset))):
        if text[m.start()] in ' \t}/#':
            continue
        args = arguments(text, m.end() - 1)
        if args is None:
            return None
        params = []
        for a in args:
            a = a.split('=')[0].strip()
            name = re.search(r'(\w+)\s*(?:\[\])?$', a)
            params.append(name.group(1) if name else '')
        return m.group(1), params
    return None


def wrappers(files, reporters, actions):
    """The reporters with the functions that hand a parameter of theirs on as a reporter's code
    or action (a module's own error function), to any depth, and the files where each wrapper is
    the function of its name: its own, and where a header declares it the files that define no
    function of that name themselves (a short name such as Report is many files' own)."""
    scope = {}

    def applies(name, path):
        return name not in scope or path in scope[name]

    def scope_of(name, path):
        files_of = {path}
        if any(p.endswith('.h') and re.search(r'\b' + name + r'\s*\(', t) for p, t in files.items()):
            own = re.compile(r'^[^\s/#}][^;]*?\b' + name + r'\s*\(', re.M)
            files_of |= {p for p, t in files.items() if p.endswith('.h') or not own.search(t)}
        return files_of

    while True:
        found = False
        call = re.compile(r'(?<![\w.>:])(' + '|'.join(map(re.escape, set(reporters) | set(actions))) + r')\(')
        for path, text in files.items():
            for m in call.finditer(text):
                if not applies(m.group(1), path):
                    continue
                args = arguments(text, m.end() - 1)
                if not args:
                    continue
                outer = None
                for table, position in ((reporters, lambda v: v), (actions, lambda v: v[0])):
                    if m.group(1) not in table or len(args) <= position(table[m.group(1)]):
                        continue
                    argument = args[position(table[m.group(1)])]
                    if not NAME.match(argument):
                        continue
                    outer = outer or enclosing_function(text, m.start()) or ('', [])
                    name, params = outer
                    if not name or argument not in params or name in table:
                        continue
                    if table is reporters:
                        table[name] = params.index(argument)
                    else:
                        list_id = table[m.group(1)][1]
                        if isinstance(list_id, str):
                            passed = args[int(list_id[3:])]
                            if passed not in params:
                                continue
                            list_id = 'arg%d' % params.index(passed)
                        table[name] = (params.index(argument), list_id)
                    scope[name] = scope_of(name, path)
                    found = True
        if not found:
            return reporters, actions, applies


def main(root, resources):
    files = dict(sources(root))
    constants = collections.defaultdict(dict)  # name -> {file: value}
    for path, text in files.items():
        for m in CONSTANT.finditer(text):
            constants[m.group(1)][path] = int(m.group(2))

    reporters, actions_of, applies = wrappers(files, dict(REPORTERS), dict(ACTIONS))
    # One pass a file for all the reporters' calls (a pass per reporter took most of the run).
    reporter_call = re.compile(r'(?<![\w.>:])(' + '|'.join(map(re.escape, reporters)) + r')\(')
    action_call = re.compile(r'(?<![\w.>:])(' + '|'.join(map(re.escape, actions_of)) + r')\(')
    line_starts = {path: [m.end() for m in re.finditer('\n', text)] for path, text in files.items()}

    def line_of(path, offset):
        return bisect.bisect_right(line_starts[path], offset) + 1

    raised = collections.defaultdict(set)  # code -> places
    for path, text in files.items():
        for m in reporter_call.finditer(text):
            if not applies(m.group(1), path):
                continue
            index = reporters[m.group(1)]
            args = arguments(text, m.end() - 1)
            if not args or len(args) <= index:
                continue
            for part in re.split(r'[?:]', args[index]):
                part = part.strip().strip('()').strip()
                if part.startswith('sWORD(') or part.startswith('nexa::sWORD('):
                    part = part[part.index('(') + 1:].rstrip(')')
                line = line_of(path, m.start())
                if NUMBER.match(part):
                    raised[int(part)].add('%s:%d' % (path, line))
                elif NAME.match(part) and part in constants:
                    by_file = constants[part]
                    values = [by_file[path]] if path in by_file else sorted(set(by_file.values()))
                    for v in values:
                        raised[v].add('%s:%d' % (path, line))
                elif NAME.match(part):
                    # A local of the function: the numbers it is set to above the call.
                    for v in local_values(text, m.start(), part):
                        raised[v].add('%s:%d' % (path, line))

    # The action texts, items of their lists.
    actions = collections.defaultdict(set)  # (list, index) -> places
    for path, text in files.items():
        for m in action_call.finditer(text):
            if not applies(m.group(1), path):
                continue
            index, list_id = actions_of[m.group(1)]
            args = arguments(text, m.end() - 1)
            if not args or len(args) <= index:
                continue
            lists_of = [list_id]
            if isinstance(list_id, str):
                lists_of = values_of(args[int(list_id[3:])], path, constants)
            line = line_of(path, m.start())
            for item in values_of(args[index], path, constants):
                for l in lists_of:
                    actions[(l, item)].add('%s:%d' % (path, line))

    # Codes handed back through an error out-parameter for the caller to raise.
    for path, text in files.items():
        if path.startswith('commands'):
            for m in re.finditer(r'\*\w*[Ee]rror\s*=\s*(-?\d+)\s*;', text):
                raised[int(m.group(1))].add('%s:%d' % (path, text.count('\n', 0, m.start()) + 1))
    for name, by_file in constants.items():
        for prefix, folder in ERROR_CONSTANTS:
            if name.startswith(prefix) and not name.startswith('kErrPastEnd'):
                for path, value in by_file.items():
                    if path.startswith(folder):
                        raised[value].add(path)

    tree = ET.parse(os.path.join(resources, 'en.lproj', 'QzErrors.xlf'))
    ns = {'x': 'urn:oasis:names:tc:xliff:document:1.2'}
    code_texts, lists, problems = {}, collections.defaultdict(dict), []
    seen_ids = set()
    for group in tree.getroot().iter('{%s}group' % ns['x']):
        kind = group.get('restype')
        for unit in group.findall('x:trans-unit', ns):
            uid = unit.get('id')
            if uid in seen_ids:
                problems.append('the text %s is defined twice' % uid)
            seen_ids.add(uid)
            target = unit.find('x:target', ns)
            text = (target.text or '').strip() if target is not None else ''
            if kind == 'x-QzErrorCodes' and unit.get('resname', '').startswith('ERR_QZRT_'):
                code_texts[int(unit.get('resname')[len('ERR_QZRT_'):])] = text
            elif kind == 'x-STR#':
                lists[int(group.get('resname'))][int(unit.get('resname'))] = text

    def text_of(code):
        if code_texts.get(code):
            return code_texts[code]
        # As the error localizer looks: the ODBC commands' codes in list 49, 9900 its first.
        if 9900 <= code <= 9999:
            return lists[49].get(code - 9899, '')
        if code > 999:
            return lists[35].get(code - 1000, '')
        return lists[29].get(code, '')

    for code in sorted(raised):
        if code == 0 or text_of(code):
            continue
        problems.append('error %d has no text (raised at %s)' % (code, ', '.join(sorted(raised[code])[:3])))

    for (list_id, item) in sorted(actions):
        # Index 0 stands for the reporter's default message.
        if item != 0 and not lists[list_id].get(item):
            problems.append('list %d has no item %d (used at %s)' % (list_id, item, ', '.join(sorted(actions[(list_id, item)])[:3])))

    # The engine's table: every number of its error enumeration has its own text.
    engine = files.get(os.path.join('platform', 'storex', 'DBQzErrors.cpp'), '')
    for name, by_file in sorted(constants.items()):
        if name.startswith('kDBErr_') and not re.search(r'\{\s*' + name + r'\s*,\s*"[^"]+"', engine):
            problems.append('the engine error %s (%d) has no text' % (name, list(by_file.values())[0]))

    for p in problems:
        print(p)
    print('%d language codes and the engine table checked' % len(raised))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
