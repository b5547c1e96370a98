#!/usr/bin/env python3
"""A database of the previous format opened with qzdeskrun: the structure is converted beside its
previous files (moved into "Previous version"), the new data file takes the legacy records, and
a second open converts nothing.

    legacyconversion_run.py WRITER QZBUILD QZDESKRUN FOLDER [DISPLAY]

WRITER is the test program that writes the previous database (its structure and its data file
in two segments) and the figures expected of it. Its methods and forms are those of the sources
in ../source, built with QZBUILD and stored by WRITER in the previous format; its start-up
method writes what it finds into "figures.txt". The legacy data wizard shown before the
conversion is answered by the event script wizard.events; DISPLAY is headless (the default) or
x11 (under scripts/with-xvfb).
"""
import fcntl
import hashlib
import os
import re
import shutil
import sqlite3
import subprocess
import sys


def figures(folder):
    """What the converted database holds: the data file's records, the structure's pictures."""
    with sqlite3.connect(os.path.join(folder, 'Shop.QZB')) as db:
        pictures = db.execute('SELECT count(*) FROM resources WHERE type = ?', (code('QPCT'),)).fetchone()[0]
    with sqlite3.connect(os.path.join(folder, 'Data.dat')) as db:
        orders, total = db.execute('SELECT count(*), total(f1) FROM t1').fetchone()
        lines = db.execute('SELECT count(*) FROM t3').fetchone()[0]
        customers = db.execute('SELECT count(*) FROM t2').fetchone()[0]
        photos = db.execute('SELECT count(*) FROM t2 WHERE length(f2) > 0').fetchone()[0]
    return {'orders': orders, 'sum': int(total), 'lines': lines, 'customers': customers, 'photos': photos,
            'pictures': pictures}


def written_figures(folder):
    """What the start-up method wrote (pairs of a word and a number), the file then removed."""
    path = os.path.join(folder, 'figures.txt')
    if not os.path.exists(path):
        return None
    with open(path, encoding='utf-8') as f:
        words = f.read().split()
    os.remove(path)
    return {k: int(float(v)) for k, v in zip(words[0::2], words[1::2])}


def code(text):
    return int.from_bytes(text.encode('ascii'), 'big')


def resources(structure):
    """The resources the converted structure holds, as (type, id) -> name."""
    with sqlite3.connect(structure) as db:
        return {(t, i): n for t, i, n in db.execute('SELECT type, id, name FROM resources')}


def tree(folder):
    """Every file under the folder with its bytes' digest (the run's snapshots left out)."""
    out = {}
    for root, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if d != 'snapshots']
        for name in files:
            path = os.path.join(root, name)
            with open(path, 'rb') as f:
                out[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return out


def overwrite_start(path):
    """64 bytes of noise over the header, the rest of the file as it was."""
    with open(path, 'r+b') as f:
        f.write(hashlib.sha256(b'noise').digest() * 2)


def overwrite_ones(path, at):
    """64 bytes of ones at the offset: in Orders' address table, eight of its records."""
    with open(path, 'r+b') as f:
        f.seek(at)
        f.write(b'\xff' * 64)


def converting(folder, qzdeskrun, events, display, env, snapshots=None):
    return subprocess.run([qzdeskrun, '--display=' + display, '--events', events, '--snapshots',
                           snapshots or os.path.join(folder, 'snapshots'), os.path.join(folder, 'Shop.4DB')],
                          env=dict(env, QZ_LEGACY_EXAMPLE_DIR=folder), capture_output=True, text=True,
                          timeout=600, cwd=folder)


def damaged_runs(pristine, qzdeskrun, events, display, env):
    """Previous files damaged in several ways: each conversion is refused before anything is moved
    or made, every file stays as it was, and the error names the file and what is wrong."""
    cases = (('the second segment missing', lambda f: os.remove(os.path.join(f, 'Data.dat_2.seg')),
              'its segment .*Data.dat_2.seg is missing'),
             ('the data file cut short', lambda f: os.truncate(os.path.join(f, 'Data.dat'), 200000),
              'it was cut short'),
             ('the second segment cut short', lambda f: os.truncate(os.path.join(f, 'Data.dat_2.seg'), 200000),
              r'its segment file .*Data.dat_2.seg was cut short: record [0-9]+ of table (Orders|Customers) lies past its end'),
             ('the data file overwritten at its start', lambda f: overwrite_start(os.path.join(f, 'Data.dat')),
              r'neither the previous format nor the current one \(its start is damaged\)'),
             ('the data file emptied', lambda f: os.truncate(os.path.join(f, 'Data.dat'), 0),
              'it is empty'),
             ('eight record addresses overwritten with ones', lambda f: overwrite_ones(os.path.join(f, 'Data.dat'), 450000),
              r'record [0-9]+ of table Orders cannot be read'))
    for what, damage, said in cases:
        folder = pristine + ' damaged'
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(pristine, folder)
        damage(folder)
        before = tree(folder)
        run = converting(folder, qzdeskrun, events, display, env)
        after = tree(folder)
        shutil.rmtree(folder, ignore_errors=True)
        if run.returncode == 0:
            print(what + ': the run ended as a success', run.stdout, run.stderr)
            return False
        if after != before:
            print(what + ': the files changed', sorted(set(after.items()) ^ set(before.items())), run.stderr)
            return False
        if not re.search('The previous data file .*Data.dat cannot be converted: .*' + said + r'.*Nothing was converted\.',
                         run.stdout):
            print(what + ': the error does not say what is wrong', run.stdout, run.stderr)
            return False
    return True


def read_only_run(pristine, qzdeskrun, events, display, env):
    """The previous files in a folder that cannot be written: refused before anything is made,
    naming the folder and why. Skipped where no file system can be mounted."""
    folder = pristine + ' read-only'
    os.makedirs(folder, exist_ok=True)
    if subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=16m', 'tmpfs', folder], capture_output=True).returncode != 0:
        print('read-only folder: skipped, no file system can be mounted here')
        os.rmdir(folder)
        return True
    try:
        for name in os.listdir(pristine):
            (shutil.copytree if os.path.isdir(os.path.join(pristine, name)) else shutil.copy2)(
                os.path.join(pristine, name), os.path.join(folder, name))
        subprocess.run(['mount', '-o', 'remount,ro', folder], check=True)
        before = tree(folder)
        run = converting(folder, qzdeskrun, events, display, env, snapshots=pristine + ' read-only snapshots')
        after = tree(folder)
    finally:
        subprocess.run(['umount', '-l', folder])
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(pristine + ' read-only snapshots', ignore_errors=True)
    said = r'The previous database .*Shop.4DB cannot be converted: its folder .* cannot be written \(Read-only file system\)\. Nothing was converted\.'
    if run.returncode == 0 or after != before or not re.search(said, run.stdout) or not re.search(said, run.stderr):
        print('read-only folder: not refused with its cause', run.returncode, run.stdout, run.stderr)
        return False
    return True


def full_volume_runs(pristine, qzdeskrun, events, display, env):
    """The previous files on volumes of several rooms: without room for the converted structure,
    for the new data file, for the records, or for what the open writes after them: each run fails
    naming the volume's room (and the log says the error once the structure was converted), and
    every previous file is back in its place, nothing of the conversion left but its log. Skipped
    where no file system can be mounted."""
    used = sum((os.path.getsize(os.path.join(pristine, n)) + 4095) // 4096 * 4 for n in os.listdir(pristine)
               if os.path.isfile(os.path.join(pristine, n)))
    data = r'The previous data cannot be converted: the volume of .* is full \([0-9]+ bytes free\)'
    cases = [('no room for the structure', 40,
              r'The previous database .*Shop.4DB cannot be converted: the converted structure could not be written '
              r'in .* \([0-9]+ bytes free on its volume\)\. Nothing was converted\.')]
    # The new data file, its records, then the writes the open makes once they are in.
    cases += [('%dk of room' % room, room, data) for room in (100, 250, 560, 800)]
    for what, room, said in cases:
        folder = pristine + ' full'
        os.makedirs(folder, exist_ok=True)
        if subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=%dk' % (used + room), 'tmpfs', folder],
                          capture_output=True).returncode != 0:
            print('full volume: skipped, no file system can be mounted here')
            os.rmdir(folder)
            return True
        try:
            for name in os.listdir(pristine):
                if os.path.isfile(os.path.join(pristine, name)):
                    shutil.copy2(os.path.join(pristine, name), os.path.join(folder, name))
            before = tree(folder)
            run = converting(folder, qzdeskrun, events, display, env, snapshots=pristine + ' full snapshots')
            after = tree(folder)
            log = after.pop(os.path.join('Logs', 'DataConversion_Log.log'), None)
            text = open(os.path.join(folder, 'Logs', 'DataConversion_Log.log'), encoding='utf-8').read() if log else ''
            left = [d for d in os.listdir(folder) if os.path.isdir(os.path.join(folder, d)) and d != 'Logs']
        finally:
            subprocess.run(['umount', '-l', folder])
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(pristine + ' full snapshots', ignore_errors=True)
        if run.returncode == 0 or after != before or left:
            print(what + ': the files changed', run.returncode, left, sorted(set(after.items()) ^ set(before.items())),
                  run.stdout, run.stderr)
            return False
        if not re.search(said, run.stdout + run.stderr) or 'could not be opened.' in run.stdout or \
                'The disk is full.' in run.stdout:
            print(what + ': the cause is not said', run.stdout, run.stderr)
            return False
        if said == data and ('Error' not in text or 'are back in their places' not in run.stderr):
            print(what + ': the log or the put back not said', text, run.stderr)
            return False
        # The log names the volume and its room, as the alert does.
        if said == data and not re.search(r'Error 1024: the disk is full; the volume of .* is full \([0-9]+ bytes free\)', text):
            print(what + ': the log does not say which volume is full', text)
            return False
    return True


def concurrent_run(pristine, qzdeskrun, events, display, env):
    """Another conversion of the folder running (it holds the previous structure): refused saying
    so, and nothing in the folder changes, no "Previous version" folder left behind."""
    folder = pristine + ' concurrent'
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(pristine, folder)
    try:
        before = tree(folder)
        with open(os.path.join(folder, 'Shop.4DB'), 'rb') as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            run = converting(folder, qzdeskrun, events, display, env, snapshots=pristine + ' concurrent snapshots')
        after = tree(folder)
        left = [d for d in os.listdir(folder) if d.startswith('Previous version')]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(pristine + ' concurrent snapshots', ignore_errors=True)
    said = r'The previous database .*Shop.4DB cannot be converted: another conversion of it is running\. Nothing was converted\.'
    if run.returncode == 0 or after != before or left or not re.search(said, run.stdout) or \
            not re.search(said, run.stderr):
        print('concurrent conversion: not refused with its cause', run.returncode, left, run.stdout, run.stderr)
        return False
    return True


def existing_structure_run(pristine, qzdeskrun, events, display, env):
    """A structure file of the current format already beside the previous one: refused before
    anything is made, naming that file; nothing in the folder changes."""
    folder = pristine + ' beside'
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(pristine, folder)
    try:
        with open(os.path.join(folder, 'Shop.QZB'), 'wb') as f:
            f.write(b'somebody else\'s structure')
        before = tree(folder)
        run = converting(folder, qzdeskrun, events, display, env, snapshots=pristine + ' beside snapshots')
        after = tree(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(pristine + ' beside snapshots', ignore_errors=True)
    said = (r'The previous database .*Shop.4DB cannot be converted: a structure file .*Shop.QZB is already beside '
            r'it, which the converted one would replace\. Nothing was converted\.')
    if run.returncode == 0 or after != before or not re.search(said, run.stdout) or not re.search(said, run.stderr):
        print('structure beside: not refused with its cause', run.returncode, run.stdout, run.stderr)
        return False
    return True


def leftovers_run(pristine, qzdeskrun, events, display, env, expected):
    """A "Previous version" folder of an earlier conversion, and a segment file that the data file
    does not list: the previous files go into "Previous version 1" and the earlier folder keeps
    what it held; the stray segment is said and stays where it is."""
    folder = pristine + ' leftovers'
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(pristine, folder)
    earlier = os.path.join(folder, 'Previous version')
    os.makedirs(earlier)
    with open(os.path.join(earlier, 'notes.txt'), 'w') as f:
        f.write('kept')
    shutil.copy2(os.path.join(folder, 'Data.dat_2.seg'), os.path.join(folder, 'Data.dat_3.seg'))
    run = converting(folder, qzdeskrun, events, display, env)
    got = figures(folder) if run.returncode == 0 else None
    moved = sorted(os.listdir(earlier + ' 1')) if os.path.isdir(earlier + ' 1') else None
    kept = sorted(os.listdir(earlier))
    stray = os.path.exists(os.path.join(folder, 'Data.dat_3.seg'))
    shutil.rmtree(folder, ignore_errors=True)
    if run.returncode != 0 or got != expected or moved != ['Data.dat', 'Data.dat_2.seg', 'Shop.4DB'] or \
            kept != ['notes.txt'] or not stray:
        print('leftovers: the previous files went elsewhere', got, moved, kept, stray, run.stdout, run.stderr)
        return False
    said = r'The segment file .*Data.dat_3.seg lies beside the previous data file .*Data.dat, whose segment list does not name it'
    if not re.search(said, run.stderr):
        print('leftovers: the stray segment is not said', run.stderr)
        return False
    return True


def killed_runs(pristine, qzdeskrun, events, display, env, expected):
    """A conversion killed after each of its steps (the program's test hook kills it there): the
    next start takes back what it had done and converts again, every record there and nothing of
    the killed run left (no temporary structure, no second "Previous version" folder)."""
    for step in ('structure-built', 'structure-placed', 'data-placed', 'opened'):
        folder = pristine + ' killed'
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(pristine, folder)
        killed = converting(folder, qzdeskrun, events, display, dict(env, QZ_CONVERSION_KILL_AT=step))
        # Started again on the file the user has, whichever that is now.
        structure = 'Shop.4DB' if os.path.exists(os.path.join(folder, 'Shop.4DB')) else 'Shop.QZB'
        run = subprocess.run([qzdeskrun, '--display=' + display, '--events', events, '--snapshots',
                              os.path.join(folder, 'snapshots'), os.path.join(folder, structure)],
                             env=dict(env, QZ_LEGACY_EXAMPLE_DIR=folder), capture_output=True, text=True,
                             timeout=600, cwd=folder)
        got = figures(folder) if run.returncode == 0 else None
        names = sorted(os.listdir(folder))
        previous = sorted(os.listdir(os.path.join(folder, 'Previous version'))) \
            if os.path.isdir(os.path.join(folder, 'Previous version')) else None
        shutil.rmtree(folder, ignore_errors=True)
        if killed.returncode != -9:
            print('killed at', step + ': not killed there', killed.returncode, killed.stderr)
            return False
        if run.returncode != 0 or got != expected or previous != ['Data.dat', 'Data.dat_2.seg', 'Shop.4DB'] or \
                'Previous version 1' in names or any(n.endswith('.conversion-plan') for n in names):
            print('killed at', step + ': not converted again from the previous files', run.returncode, got, names,
                  previous, run.stdout, run.stderr)
            return False
        if not re.search(r'a conversion of .*Shop.4DB did not end: the previous files are back in their places',
                         run.stderr):
            print('killed at', step + ': the taking back is not said', run.stderr)
            return False
    return True


def appended_run(pristine, qzdeskrun, events, display, env, expected):
    """Bytes appended to the data file or to a segment, which no record refers to: the records are
    converted, and the log and standard error say how many bytes of which file were not."""
    for name, said in (('Data.dat_2.seg', r'The segment file .*Data.dat_2.seg holds 1000 bytes after the last of its data'),
                       ('Data.dat', r'The data file .*Data.dat holds 1000 bytes after the last of its data')):
        folder = pristine + ' appended'
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(pristine, folder)
        with open(os.path.join(folder, name), 'ab') as f:
            f.write(b'\xA5' * 1000)
        run = converting(folder, qzdeskrun, events, display, env)
        try:
            with open(os.path.join(folder, 'Logs', 'DataConversion_Log.log'), encoding='utf-8') as f:
                log = f.read()
        except OSError:
            log = ''
        got = figures(folder) if run.returncode == 0 else None
        shutil.rmtree(folder, ignore_errors=True)
        if run.returncode != 0 or got != expected:
            print('appended bytes to', name + ': the conversion did not go through', got, run.stdout, run.stderr)
            return False
        if not re.search(said, log) or not re.search(said, run.stderr):
            print('appended bytes to', name + ': not said', log, run.stderr)
            return False
    return True


def main():
    writer, qzbuild, qzdeskrun, folder = (os.path.abspath(a) for a in sys.argv[1:5])
    display = sys.argv[5] if len(sys.argv) > 5 else 'headless'
    here = os.path.dirname(os.path.abspath(__file__))
    events = os.path.join(here, 'wizard.events')
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    folder = os.path.abspath(folder)
    built = os.path.join(folder, 'sources', 'Methods.QZB')
    os.makedirs(os.path.dirname(built))
    subprocess.run([qzbuild, os.path.join(here, '..', 'source'), built], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ, QZ_LEGACY_EXAMPLE_DIR=folder, QZ_LEGACY_EXAMPLE_METHODS=built,
               XDG_DOCUMENTS_DIR=folder)
    subprocess.run([writer, '--gtest_filter=LegacyConversionExample.*'], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, 'expected.txt')) as f:
        expected = {k: int(v) for k, v in (line.split() for line in f)}
    # The size of Orders' form of object records, which the start-up method reads.
    old_form = {k: expected.pop(k) for k in ('oldwidth', 'oldheight')}
    # The entry form run on the first order (id 3): its object's method saw the order, its form
    # method heard one opening and one tick, and the tick accepted; the form of the oldest layout
    # opened as a dialog and was given up by the script.
    old_form.update(shown=3, loads=1, ticks=1, accepted=1, oldrun=0)
    pristine = folder + ' previous'
    shutil.rmtree(pristine, ignore_errors=True)
    shutil.copytree(folder, pristine)
    damaged = damaged_runs(pristine, qzdeskrun, events, display, env) and \
        appended_run(pristine, qzdeskrun, events, display, env, expected) and \
        read_only_run(pristine, qzdeskrun, events, display, env) and \
        full_volume_runs(pristine, qzdeskrun, events, display, env) and \
        existing_structure_run(pristine, qzdeskrun, events, display, env) and \
        concurrent_run(pristine, qzdeskrun, events, display, env) and \
        killed_runs(pristine, qzdeskrun, events, display, env, expected) and \
        leftovers_run(pristine, qzdeskrun, events, display, env, expected)
    shutil.rmtree(pristine, ignore_errors=True)
    if not damaged:
        return 1

    run = subprocess.run([qzdeskrun, '--display=' + display, '--events', events, '--snapshots',
                          os.path.join(folder, 'snapshots'), os.path.join(folder, 'Shop.4DB')], env=env,
                         capture_output=True, text=True, timeout=600, cwd=folder)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        return 1
    previous = os.path.join(folder, 'Previous version')
    for name in ('Shop.4DB', 'Data.dat', 'Data.dat_2.seg'):
        if not os.path.exists(os.path.join(previous, name)):
            print('not kept aside:', name)
            return 1
    if not os.path.exists(os.path.join(folder, 'snapshots', 'wizard.png')):
        print('the wizard was not shown', run.stdout, run.stderr)
        return 1
    for name in ('Shop.QZB', 'Data.dat', 'catalog.xml'):
        if not os.path.exists(os.path.join(folder, name)):
            print('not made:', name)
            return 1
    log = os.path.join(folder, 'Logs', 'DataConversion_Log.log')
    with open(log, encoding='utf-8') as f:
        text = f.read()
    if 'Error' in text:
        print(text)
        return 1
    got = figures(folder)
    if got != expected:
        print('imported', got, 'expected', expected, run.stderr[-3000:])
        return 1
    # Its start-up method ran on the imported records, read the picture library and its table's forms.
    started = written_figures(folder)
    form = {k: (started or {}).pop(k, 0) for k in ('width', 'height', 'logo')}
    if started != dict(expected, **old_form) or min(form.values()) <= 0:
        print('the start-up method wrote', started, form, 'expected', expected, old_form, run.stdout, run.stderr)
        return 1
    form.update(old_form)
    # The old structure's own resources came along: users, its menu bar and menu, its picture.
    held = resources(os.path.join(folder, 'Shop.QZB'))
    for key, name in (((code('BAQZ'), 1), 'Main'), ((code('MENQ'), 1), None), ((code('PICT'), 128), 'Logo'),
                      ((code('PAQZ'), 0), None), ((code('STR#'), 300), None)):
        if key not in held or (name and held[key] != name):
            print('not converted:', key, name, sorted(held))
            return 1

    # Opened again, the converted database stays as it is.
    # Its menu bar keeps the program open for a user: a short script ends the run.
    reopen = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'reopen.events')
    run = subprocess.run([qzdeskrun, '--display=' + display, '--events', reopen, os.path.join(folder, 'Shop.QZB'),
                          os.path.join(folder, 'Data.dat')], env=env, capture_output=True, text=True,
                         timeout=300, cwd=folder)
    if run.returncode != 0 or os.path.exists(previous + ' 1') or figures(folder) != expected:
        print('second open changed the database', run.stdout, run.stderr)
        return 1
    if written_figures(folder) != dict(expected, **form):
        print('the start-up method did not run again', run.stdout, run.stderr)
        return 1
    print(display, 'run converted and imported:', got)
    return 0


if __name__ == '__main__':
    sys.exit(main())
