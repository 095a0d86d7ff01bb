#!/usr/bin/env python3
"""Fault sweeps over publish runs of hostsim, and the site checker they share.

    faultsweep.py calls [--every K | --runs N]   every host call of a run failed in turn
    faultsweep.py files [--every K | --runs N]   every file operation (create, write, rename, mkdir,
                                                 copy) failed in turn; a disk that fills up from a
                                                 write on; a pipe or a device at each contents file
    faultsweep.py hostile [--case NAME]...       models with hostile names and shapes, one run each
    faultsweep.py check SITE                     the site checker alone, over a written site

A sweep publishes the model once to count what it sweeps, then once per call (or operation) with
that one failing, and checks every run: no crash and no sanitizer report, the host's audit clean,
nothing written outside the output folder, every "contents.cnt" well-formed and balanced, every
record's page and every page's link leading to a file of the site, every page written whole, no
pending file (".~Writing") left, and the run telling its failure (a run that exits 0 says no more than a clean
run and writes the clean run's pages; one that fails says why, and its summary says what its exit
status says: published, published with errors and how many, or stopped before its end). The file
sweep publishes over a site a clean run wrote first (a mkdir fault: into an empty folder), and then
also checks that no file of that site was cut or changed into something a clean run would not
write: only the page of a picture the run told it could not save goes without that picture, and a
run that stopped takes its links to the pages it did not come to write out of the pages it wrote
(those pages are the earlier run's), so that such a page is the good one but for links; a run that
stopped leaves the earlier site's contents files as they were. A pipe or a device (as /dev/null)
in the place of a contents file is refused as no regular file, never opened, and stops the run.

A hostile model is the sample with every name made hostile (slashes, "..", quotes, markup, line
ends, NUL and control characters, 10,000 characters, CJK, emoji and right-to-left text, empty), or
with siblings whose names differ only in case, 200 levels of packages, documents outside the model's
folder, a diagram of 10,000 views or views at the ends of the coordinates' range. Each must publish
(exit 0; views at the ends of the range exit 3, telling each picture too large to be made) with the
checks above (every link of its pages leading to a file of the site), write no fewer pages than the
sample, never show its markup or NUL unescaped, close the bold text each page opens, and give each
element its own page.

The figures (runs, failures found) are printed at the end; the exit status is 1 when a run failed
a check. --every K sweeps every K-th call or operation, --runs N about N of them, evenly spread.
"""
import argparse
import concurrent.futures
import hashlib
import html
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "ERROR: UndefinedBehaviorSanitizer")
FAULT_KINDS = ("create", "write", "rename", "mkdir", "copy")
# What the file sweep puts in the place of a contents file of the earlier site.
SPECIAL_FILES = ("pipe", "device")
FAR = 1000000000  # a fault no run reaches: the run tells the count of operations instead
RUN_TIMEOUT = 300


# --- the site checker -----------------------------------------------------------------------------

LINK = re.compile(rb'\b(?:href|src)\s*=\s*"([^"]*)"', re.IGNORECASE)
# The name a file's replacement is written under before it takes the file's name.
PENDING = re.compile(r"\.~Writing\d*$")


def relative_target(link):
    """The site path a link names, as a web server reads it ("#" and "?" end the path, "%XX" is
    decoded), or None for links that leave the site by design (a scheme, an anchor, a script, a
    file's own absolute path)."""
    if not link or link.startswith(("#", "/")) or re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", link):
        return None
    path = link.split("#", 1)[0].split("?", 1)[0]
    return urllib.parse.unquote(path, encoding="utf-8", errors="surrogateescape")


def inside(site, path):
    site = os.path.realpath(site)
    return os.path.realpath(path) == site or os.path.realpath(path).startswith(site + os.sep)


def check_link(site, folder, link, where, problems, nowhere="leads nowhere"):
    target = relative_target(link)
    if target is None or target == "":
        return
    path = os.path.normpath(os.path.join(folder, target))
    if not inside(site, path):
        problems.append(f"{where}: the link \"{link}\" leads outside the site")
    elif not os.path.exists(path):
        problems.append(f"{where}: the link \"{link}\" {nowhere}")


def check_contents(site, path, problems):
    """A contents file: six-line records and "(" ... ")" blocks, every block closed, every page, text
    and child contents file a record names there."""
    where = os.path.relpath(path, site)
    data = Path(path).read_bytes()
    if data and not data.endswith(b"\n"):
        problems.append(f"{where}: the last line has no line end")
    lines = data.decode("utf-8", "surrogateescape").split("\n")[:-1] if data else []
    folder = os.path.dirname(path)
    i = 1 if os.path.dirname(path) == site and lines[:1] == ["View documentation"] else 0
    depth = 0
    while i < len(lines):
        if lines[i] == "(":
            depth += 1
            i += 1
            continue
        if lines[i] == ")":
            depth -= 1
            if depth < 0:
                problems.append(f"{where}: line {i + 1}: a \")\" without its \"(\"")
                return
            i += 1
            continue
        record = lines[i:i + 6]
        if len(record) < 6:
            problems.append(f"{where}: line {i + 1}: a record cut after {len(record)} lines")
            return
        label, icon, page, text, child, child_folder = record
        if child != (child_folder + "contents.cnt" if child_folder else ""):
            problems.append(f"{where}: line {i + 1}: record \"{label}\" names the child contents "
                            f"\"{child}\" beside the folder \"{child_folder}\"")
        for link in (icon, page, text, child):
            check_link(site, folder, link, f"{where}: record \"{label}\"", problems,
                       "leads nowhere from the contents")
        i += 6
    if depth:
        problems.append(f"{where}: {depth} block(s) left open")


def check_page(site, path, problems):
    where = os.path.relpath(path, site)
    data = Path(path).read_bytes()
    if not data.rstrip().lower().endswith(b"</html>"):
        problems.append(f"{where}: the page is not whole (no closing </html>)")
    folder = os.path.dirname(path)
    for link in LINK.findall(data):
        check_link(site, folder, html.unescape(link.decode("utf-8", "surrogateescape")), where, problems)


def check_site(site):
    """Every problem of the site below the folder: contents files, pages, files left half-written.
    Links of pages that lead nowhere end in "leads nowhere"; those of contents records in "leads
    nowhere from the contents"."""
    problems = []
    if not os.path.isdir(site):
        return problems
    for folder, folders, files in os.walk(site):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                problems.append(f"{os.path.relpath(path, site)}: a symbolic link")
            elif not os.path.isfile(path):
                continue  # a pipe or a device the user left, which no run opens
            elif PENDING.search(name):
                problems.append(f"{os.path.relpath(path, site)}: a file left half-written")
            elif name == "contents.cnt":
                check_contents(site, path, problems)
            elif name.lower().endswith((".htm", ".html")):
                check_page(site, path, problems)
    return problems


# --- runs -------------------------------------------------------------------------------------------

def digest(path, run=None):
    data = Path(path).read_bytes()
    if run:
        data = data.replace(str(run).encode(), b"<run>")
    return hashlib.sha1(data).hexdigest()


def manifest(folder, skip=(), run=None):
    """path -> digest of every file below the folder, the folders named in skip left out; the run's
    folder, where a file names it, read as "<run>"."""
    files = {}
    for parent, folders, names in os.walk(folder):
        folders[:] = [f for f in folders if os.path.join(parent, f) not in skip]
        for name in names:
            path = os.path.join(parent, name)
            key = os.path.relpath(path, folder)
            if run:  # a copied document's path holds the folder it was copied from
                key = key.replace(str(run).lstrip("/"), "<run>")
            files[key] = ("link" if os.path.islink(path) else digest(path, run) if os.path.isfile(path)
                          else "special")
    return files


class Runner:
    def __init__(self, args):
        self.bin = Path(args.bin).resolve()
        self.model = Path(args.model).resolve()
        self.work = Path(tempfile.mkdtemp(prefix="faultsweep-", dir=args.work))
        self.keep = args.keep
        self.registry = self.work / "classes.json"
        env = dict(os.environ, VHY_CLASS_REGISTRY=str(self.registry),
                   VHY_HOST_SETTINGS=str(self.work / "register-settings.json"))
        subprocess.run([str(self.bin / "hostsim"), "register"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        self.options = args.publish
        self.runs = 0

    def close(self, failed):
        if failed and self.keep:
            print(f"runs kept in {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def new_folder(self, name):
        folder = self.work / name
        shutil.rmtree(folder, ignore_errors=True)
        # The model with its folder (documents beside it), the run's own settings and temporary files.
        shutil.copytree(self.model.parent, folder / "model", symlinks=True)
        (folder / "tmp").mkdir()
        return folder

    def publish(self, folder, extra=(), environment=None, site=None):
        """Publishes the model copy in the folder into folder/site; gives (exit status, output,
        errors). A status below 0 is the signal that ended the run; None a run out of time."""
        env = dict(os.environ, VHY_CLASS_REGISTRY=str(self.registry),
                   VHY_HOST_SETTINGS=str(folder / "settings.json"), TMPDIR=str(folder / "tmp"),
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "detect_leaks=1"))
        env.update(environment or {})
        command = [str(self.bin / "hostsim"), "publish", str(folder / "model" / self.model.name),
                   "--root", str(folder / (site or "site") / "index.html"), "--yes", *self.options, *extra]
        self.runs += 1
        try:
            run = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired as e:
            return None, (e.stdout or b"").decode(errors="replace"), (e.stderr or b"").decode(errors="replace")
        return run.returncode, run.stdout.decode(errors="replace"), run.stderr.decode(errors="replace")


def clean_run_checks(status, errors):
    """What any run may never do, whatever failed in it."""
    problems = []
    if status is None:
        problems.append(f"did not end within {RUN_TIMEOUT} s")
    elif status < 0:
        problems.append(f"ended by signal {-status}")
    elif status == 2:
        problems.append("hostsim took the command line as one that does not fit")
    for marker in SANITIZER_MARKERS:
        if marker in errors:
            problems.append("a sanitizer report: " + errors[errors.index(marker):][:2000])
    if "the host's audit of the add-in's calls found" in errors:
        problems.append("the host's audit: " + errors[errors.index("the host's audit"):][:1000])
    return problems


def outside_checks(folder, before):
    """Nothing below the run's folder changed outside the site: the model copy as it was, no other
    file made (the run's own settings aside), the temporary folder left empty."""
    problems = []
    after = manifest(folder, skip={str(folder / "site")})
    for path, sum_ in after.items():
        if path == "settings.json":
            continue
        if path not in before:
            problems.append(f"wrote outside the site: {path}")
        elif before[path] != sum_:
            problems.append(f"changed outside the site: {path}")
    for path in before:
        if path not in after:
            problems.append(f"removed outside the site: {path}")
    return problems


def error_lines(errors, ignore):
    return [line for line in errors.splitlines() if line and not any(p.search(line) for p in ignore)]


def run_folder_named(errors, folder):
    """The errors with the run's folder written as "<run>", so that runs compare."""
    return errors.replace(str(folder), "<run>")


def pages_of(site):
    return {p for p in manifest(site) if p.lower().endswith((".htm", ".html"))} if os.path.isdir(site) else set()


def copy_site(source, folder):
    """The site of the run folder source, as if the run in folder had written it: into folder/site,
    every mention of the source's folder made one of folder."""
    for parent, _, names in os.walk(source / "site"):
        target = folder / os.path.relpath(parent, source)
        target = Path(str(target).replace(str(source).lstrip("/"), str(folder).lstrip("/")))
        target.mkdir(parents=True, exist_ok=True)
        for name in names:
            data = Path(parent, name).read_bytes().replace(str(source).encode(), str(folder).encode())
            (target / name).write_bytes(data)


class Baseline:
    """A clean run: its status, what it said and the files it wrote."""

    def __init__(self, runner, extra=(), environment=None, name="baseline", over=None):
        folder = runner.new_folder(name)
        if over:
            copy_site(over, folder)
        self.status, self.output, errors = runner.publish(folder, extra, environment)
        self.errors = run_folder_named(errors, folder)
        self.folder = folder
        self.site = folder / "site"
        # Links that lead nowhere in a clean run are the writers' own matter; a sweep looks for what
        # a failure adds.
        self.site_problems = set(check_site(str(self.site)))
        problems = clean_run_checks(self.status, self.errors)
        problems += [p for p in self.site_problems if not p.endswith("leads nowhere")]
        if self.status != 0:
            problems.append(f"the clean run exits with {self.status}")
        if problems:
            sys.exit("the clean run fails its checks:\n  " + "\n  ".join(problems) +
                     "\n" + self.errors[-3000:])
        self.files = manifest(self.site, run=folder)
        self.pages = pages_of(self.site)


def site_checks(status, site, baseline):
    """The site checker's findings that the clean run does not share. A page's link to a page the
    run did not write is a fault only of a run that says it succeeded."""
    return [p for p in check_site(str(site)) if p not in baseline.site_problems and
            (status == 0 or not p.endswith("leads nowhere"))]


def summary_agrees(status, output):
    """The summary says what the exit status says: 0 a site published, 3 one published with errors
    (and how many), 1 none published (a run stopped before its end or without its root page, or one
    that did not start, which has no summary)."""
    lines = output.splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith(("Published ", "Stopped before ", "Wrote "))),
                 None)
    summary = lines[start:start + 2] if start is not None else []
    published = bool(summary) and summary[0].startswith("Published ")
    errors = summary[1] if len(summary) > 1 and "reported during the run" in summary[1] else ""
    agrees = {0: published and not errors,
              3: published and re.match(r"Published with errors: [1-9]\d* errors? reported", errors),
              1: not published and not errors.startswith("Published")}.get(status, True)
    return [] if agrees else [f"exits {status} but the summary says: " + (" | ".join(summary) or "nothing")]


def tells_its_failure(status, errors, site, baseline, ignore, output=""):
    """A run that exits 0 says no more than the clean run and wrote its pages; one that fails says
    why on a "hostsim: " line of its own; the summary agrees with the exit status."""
    problems = summary_agrees(status, output)
    if status == 0:
        said = [line for line in error_lines(errors, ignore) if line not in baseline.errors.splitlines()]
        if said:
            problems.append("exits 0 but reported: " + " | ".join(said[:3]))
        missing = baseline.pages - pages_of(site)
        if missing:
            problems.append(f"exits 0 without {len(missing)} page(s) of the clean run, as "
                            + ", ".join(sorted(missing)[:3]))
    elif status is not None and status > 0:
        if not error_lines(errors, ignore + [re.compile(r"^(?!hostsim: )")]):
            problems.append(f"exits {status} and says no reason")
    return problems


def chosen(count, every, runs):
    if runs:
        every = max(1, -(-count // runs))
    return list(range(1, count + 1, every or 1))


def sweep(runner, jobs, items, run_one):
    """Runs run_one(item) for every item on jobs workers; gives {item: problems} of those that failed."""
    failures = {}
    done = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for item, problems in zip(items, pool.map(run_one, items)):
            done += 1
            if problems:
                failures[item] = problems
            if done % 50 == 0:
                print(f"  {done}/{len(items)} runs, {len(failures)} failed", flush=True)
    return failures


def sweep_calls(runner, args):
    baseline = Baseline(runner, ["--fail-call", "0"])
    count = int(re.search(r"hostsim: the run made (\d+) host calls", baseline.errors).group(1))
    calls = chosen(count, args.every, args.runs)
    kinds = ["missing", "error"] if args.kind == "both" else [args.kind]
    items = [(n, kind) for n in calls for kind in kinds]
    print(f"host calls of a clean run: {count}; sweeping {len(items)} runs "
          f"({len(calls)} calls, failed as {' and '.join(kinds)})", flush=True)

    def run_one(item):
        nth, kind = item
        folder = runner.new_folder(f"call-{nth}-{kind}")
        before = manifest(folder)
        status, output, errors = runner.publish(folder, ["--fail-call", str(nth), "--fail-kind", kind])
        fault = re.compile(rf"^hostsim: host call {nth} (of \d+ failed on purpose|was not made)")
        problems = clean_run_checks(status, errors) + outside_checks(folder, before)
        problems += site_checks(status, folder / "site", baseline)
        if not any(fault.match(line) for line in errors.splitlines()):
            problems.append("hostsim does not tell the call that failed")
        problems += tells_its_failure(status, run_folder_named(errors, folder), folder / "site", baseline, [fault],
                                      output)
        if not problems:
            shutil.rmtree(folder, ignore_errors=True)
            return []
        # The call that failed, to group the failures by what the host was asked.
        told = [line[len("hostsim: "):] for line in errors.splitlines() if fault.match(line)]
        return told[:1] + [f"exit {status}: " + p for p in problems]

    return count, len(items), sweep(runner, args.jobs, items, run_one)


PICTURE_NOT_SAVED = re.compile(r"Could not save image to file\. The picture (.+?) of the diagram .* is left out: ")


def pages_without_pictures(errors, site):
    """page -> picture (site paths) of every picture the run told it could not save: its page goes
    without it."""
    pages = {}
    for told in PICTURE_NOT_SAVED.finditer(errors):
        picture = os.path.relpath(told.group(1), site)
        pages[os.path.splitext(picture)[0] + ".htm"] = picture
    return pages


# The links of a page, and each region of an applet's region list: what a run that stopped takes out.
LINK_TAG = re.compile(rb'<a\s[^>]*>|</a>|<area\s[^>]*>\n?|<param name=nodes value="[^"]*"', re.IGNORECASE)


def link_tokens(page):
    tokens = []
    for tag in LINK_TAG.findall(page):
        if tag.lower().startswith(b"<param"):
            tokens += [region + b";" for region in tag[tag.index(b'"') + 1:-1].split(b";") if region]
        else:
            tokens.append(tag)
    return tokens


def only_links_taken_out(good, page):
    """Whether the page is the good one with some of its links taken out (a link's text stays; an
    image-map area goes with its line, an applet's region from its list), the others as they were."""
    if LINK_TAG.sub(b"", good) != LINK_TAG.sub(b"", page):
        return False
    kept = iter(link_tokens(good))
    return all(any(token == other for other in kept) for token in link_tokens(page))


def counts_of(errors):
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"VHY_FILE_FAULT: (\w+):\d+ was not reached: (\d+) ", errors)}


def sweep_files(runner, args):
    far = ",".join(f"{kind}:{FAR}" for kind in FAULT_KINDS)
    # Over a site a clean run wrote: a second clean run, which every faulted run is held to.
    first = Baseline(runner, name="first")
    baseline = Baseline(runner, environment={"VHY_FILE_FAULT": far}, name="over", over=first.folder)
    over = counts_of(baseline.errors)
    if set(over) != set(FAULT_KINDS) or baseline.files != first.files:
        sys.exit("a second clean run over the site does not write the same site:\n" + baseline.errors[-3000:])
    empty_baseline = Baseline(runner, environment={"VHY_FILE_FAULT": far}, name="empty")
    empty = counts_of(empty_baseline.errors)
    items = []
    for kind in FAULT_KINDS:
        # Folders are made only where they are missing: the mkdir faults publish into an empty folder.
        count = (empty if kind == "mkdir" else over)[kind]
        items += [(kind, n) for n in chosen(count, args.every, args.runs and max(1, args.runs // len(FAULT_KINDS)))]
    # A disk that fills up at writes spread over the run (every write from the Nth on fails).
    items += [("write+", n) for n in chosen(over["write"], 0, max(1, (args.runs or over["write"]) // 25))]
    # A pipe (and, for the super-user, a device) in the place of each contents file of the earlier
    # site: the run refuses it, never opens it, and stops.
    contents = sorted(path for path in first.files if os.path.basename(path) == "contents.cnt")
    items += [(special, path) for path in contents for special in SPECIAL_FILES
              if special == "pipe" or os.geteuid() == 0]
    print("file operations of a clean run: " +
          ", ".join(f"{kind} {(empty if kind == 'mkdir' else over)[kind]}" for kind in FAULT_KINDS) +
          f"; {len(contents)} contents files; sweeping {len(items)} runs", flush=True)
    total = sum((empty if kind == "mkdir" else over)[kind] for kind in FAULT_KINDS)

    def run_one(item):
        kind, nth = item
        special = kind in SPECIAL_FILES
        folder = runner.new_folder(f"file-{kind}-{nth}".replace("/", "_"))
        if kind != "mkdir":
            copy_site(first.folder, folder)
        if special:
            place = folder / "site" / nth
            place.unlink()
            if kind == "pipe":
                os.mkfifo(place)
            else:
                os.mknod(place, 0o600 | stat.S_IFCHR, os.makedev(1, 3))  # as /dev/null: it takes every byte
        fault = f"write:{nth}+" if kind == "write+" else f"{kind}:{nth}"
        before = manifest(folder, skip={str(folder / "site")})
        status, output, errors = runner.publish(folder, environment={} if special else {"VHY_FILE_FAULT": fault})
        problems = clean_run_checks(status, errors) + outside_checks(folder, before)
        problems += site_checks(status, folder / "site", empty_baseline if kind == "mkdir" else baseline)
        if f"VHY_FILE_FAULT: {fault} was not reached" in errors:
            problems.append("the fault was not reached")
        if special:
            if status != 1 or f"{place} could not be written: not a regular file" not in errors:
                problems.append(f"the {kind} at {nth} is not refused as no regular file (exit {status})")
            if not (place.is_fifo() if kind == "pipe" else place.is_char_device()):
                problems.append(f"the {kind} at {nth} is gone")
        if kind != "mkdir":
            # Every file of the earlier site is still there. A page is the good one or the new one, but
            # for the page of a picture the run told it could not save, which goes without it, and a
            # page of a run that stopped, which goes without its links to the pages the run did not
            # come to write. A run that stopped keeps the earlier site's contents files as they were.
            unsaved = pages_without_pictures(errors, folder / "site")
            for path, sum_ in manifest(folder / "site", run=folder).items():
                if path not in first.files or first.files[path] == sum_ or (special and path == nth):
                    continue
                if path.endswith("contents.cnt"):
                    if status == 1:
                        problems.append(f"{path}: the earlier contents file was changed by a run that stopped")
                    continue
                good = (first.site / path).read_bytes().replace(str(first.folder).encode(), str(folder).encode())
                if status == 1 and only_links_taken_out(good, (folder / "site" / path).read_bytes()):
                    continue
                if path not in unsaved:
                    problems.append(f"{path}: a good file of the site was cut or changed")
                elif os.path.basename(unsaved[path]).encode() in (folder / "site" / path).read_bytes():
                    problems.append(f"{path}: the page shows the picture the run could not save")
            problems += [f"{path}: a good file of the site is gone"
                         for path in sorted(set(first.files) - set(manifest(folder / "site", run=folder)))][:5]
        clean = empty_baseline if kind == "mkdir" else baseline
        problems += tells_its_failure(status, run_folder_named(errors, folder), folder / "site", clean, [], output)
        if not problems:
            shutil.rmtree(folder, ignore_errors=True)
        return [f"exit {status}: " + p for p in problems]

    return total, len(items), sweep(runner, args.jobs, items, run_one)


# --- hostile models ---------------------------------------------------------------------------------

def elements(node):
    """Every object of a model file's tree that has a type."""
    if isinstance(node, dict):
        if "type" in node:
            yield node
        for value in node.values():
            yield from elements(value)
    elif isinstance(node, list):
        for value in node:
            yield from elements(value)


def renamed(change, documentation=False):
    """Every element's name (and documentation) changed; the add-ins keep theirs, by which the host
    finds the add-in."""
    def apply(model):
        for element in elements(model):
            if element["type"] != "AddIn" and isinstance(element.get("GetName"), str):
                element["GetName"] = change(element["GetName"])
            if documentation and isinstance(element.get("GetDocumentation"), str):
                element["GetDocumentation"] = change(element["GetDocumentation"])
    return apply


def find(model, id_):
    return next(e for e in elements(model) if e.get("id") == id_)


def component(id_, name):
    return {"id": id_, "type": "Component", "GetName": name, "GetStereotype": "executable",
            "GetDocumentation": f"The component {name}."}


def twins(model):
    """Components, classes and packages (each with a class of the same name) whose ids and names
    differ only in case."""
    firmware, control = find(model, "cpkg-firmware"), find(model, "pkg-control")
    for id_, name in (("Twin", "Twin"), ("twin", "twin")):
        firmware["GetComponents"].append(component("comp-" + id_, name))
        find(model, "model")["GetAllComponents"].append("comp-" + id_)
        control["GetClasses"].append({"id": "cls-" + id_, "type": "Class", "GetName": name,
                                      "GetExportControl": {"value": 0, "text": "Public"}})
        find(model, "model")["GetAllClasses"].append("cls-" + id_)
    for id_ in ("Foo", "foo"):
        control.setdefault("GetSubPackages", []).append(
            {"id": "pkg-" + id_, "type": "LogicalPackage", "GetName": id_, "IsLoaded": True,
             "GetClasses": [{"id": "cls-in-" + id_, "type": "Class", "GetName": "In" + id_}]})
        find(model, "model")["GetAllClasses"].append("cls-in-" + id_)


def nested(model):
    """200 levels of logical and of component packages, each with an element."""
    logical, components = find(model, "pkg-control"), find(model, "cpkg-firmware")
    for level in range(200):
        inner = {"id": f"pkg-deep-{level}", "type": "LogicalPackage", "GetName": f"Level{level}",
                 "IsLoaded": True, "GetClasses": [{"id": f"cls-deep-{level}", "type": "Class",
                                                   "GetName": f"Deep{level}"}]}
        logical.setdefault("GetSubPackages", []).append(inner)
        find(model, "model")["GetAllClasses"].append(f"cls-deep-{level}")
        logical = inner
        inner = {"id": f"cpkg-deep-{level}", "type": "ComponentPackage", "GetName": f"Level{level}",
                 "IsLoaded": True, "GetComponents": [component(f"comp-deep-{level}", f"Deep{level}")]}
        components.setdefault("GetSubPackages", []).append(inner)
        find(model, "model")["GetAllComponents"].append(f"comp-deep-{level}")
        components = inner


def outside_documents(model):
    paths = ["../../../../../../../../etc/hostname", "/etc/hostname", "..\\..\\model\\junction.json",
             "docs/../../../outside.txt"]
    for i, element in enumerate(e for e in elements(model) if e["type"] == "ExternalDocument"):
        element["IsUrl"] = False
        element["GetPath"] = paths[i % len(paths)]


def huge_diagram(model):
    diagram = find(model, "cld-control")
    views = diagram["GetItemViews"]
    copies = []
    for i in range(10000):
        view = dict(views[i % len(views)])
        view["GetXPosition"] = (i * 37) % 32767
        view["GetYPosition"] = (i * 53) % 32767
        copies.append(view)
    diagram["GetItemViews"] = copies


def far_coordinates(model):
    for id_ in ("cld-control", "cdg-main", "ddg-main"):
        for n, view in enumerate(find(model, id_)["GetItemViews"]):
            view["GetXPosition"], view["GetYPosition"] = (32767, -32768)[n % 2], (-32768, 32767)[n % 2]
            view["GetWidth"], view["GetHeight"] = 32767, 32767
            for point in view.get("GetPoints", []):
                point["GetX"], point["GetY"] = -32768, 32767
        find(model, id_)["GetZoom"] = 32767


MARKUP = '<script>alert(1)</script><b onmouseover="x()">&amp;'
HOSTILE_MODELS = [
    # name, what it does to the model, a text no page may hold, headings some page must show
    ("slash", renamed(lambda n: "a/b/" + n), None, ()),
    ("backslash", renamed(lambda n: n + "\\..\\..\\evil"), None, ()),
    ("dot-dot", renamed(lambda n: "../../" + n + "/.."), None, ()),
    ("quotes", renamed(lambda n: n + "\"'`", documentation=True), None, ()),
    ("markup", renamed(lambda n: n + MARKUP, documentation=True), "<script>", ()),
    ("line-ends", renamed(lambda n: n + "\r\nline\nmore\r", documentation=True), None, ()),
    ("nul-and-controls", renamed(lambda n: n + "\u0000after\\0%00\u0001\u001b\u007f"), "\0", ()),
    ("10000-characters", renamed(lambda n: n + "x" * 10000), None, ()),
    ("cjk-emoji-rtl", renamed(lambda n: n + "信号灯🚦\u202eevil\u202c שלום مرحبا", documentation=True), None, ()),
    ("empty-names", renamed(lambda n: ""), None, ()),
    ("case-siblings", twins, None, ("&nbsp;Twin</b>", "&nbsp;twin</b>", "Package&nbsp;Foo</b>",
                                     "Package&nbsp;foo</b>", "Class&nbsp;InFoo&nbsp;", "Class&nbsp;Infoo&nbsp;")),
    ("200-levels", nested, None, ("&nbsp;Deep199</b>",)),
    ("documents-outside", outside_documents, None, ()),
    ("10000-views", huge_diagram, None, ()),
    ("far-coordinates", far_coordinates, None, ()),
]
# The hostile models whose runs must tell what they leave out: they end with errors (exit 3), each
# error one of these, as many as given. Views at the ends of the coordinates' range at the largest
# zoom make three diagrams too large for a picture.
TOLD = {"far-coordinates": (re.compile(r"^Publishing HTML: Could not save image to file\. .* is left out: "
                                       r"the diagram is larger than a picture can be"), 3)}


def hostile(runner, args):
    import json
    baseline = Baseline(runner)
    source = json.loads(runner.model.read_text())
    cases = [c for c in HOSTILE_MODELS if (not args.case or c[0] in args.case) and c[0] not in (args.skip or [])]
    print(f"{len(cases)} hostile models", flush=True)

    def run_one(case):
        name, change, forbidden, headings = case
        folder = runner.new_folder(f"hostile-{name}")
        model = json.loads(json.dumps(source))
        change(model)
        (folder / "model" / runner.model.name).write_text(json.dumps(model, ensure_ascii=False))
        before = manifest(folder)
        status, output, errors = runner.publish(folder)
        problems = clean_run_checks(status, errors) + outside_checks(folder, before)
        told, count = TOLD.get(name, (None, 0))
        if told:
            said = [line for line in error_lines(errors, []) if told.search(line)]
            if status != 3 or len(said) != count or f"published with errors ({count} errors)" not in errors:
                problems.append(f"exits {status} and tells {len(said)} of {count} pictures left out: " +
                                " | ".join(error_lines(errors, [])[-3:]))
        elif status != 0:
            problems.append(f"exits {status}: " + " | ".join(error_lines(errors, [])[-3:]))
        # Every link leads to a file of the site: the run must publish the model whole (exit 0).
        problems += [p for p in check_site(str(folder / "site")) if p not in baseline.site_problems]
        pages = {p: (folder / "site" / p).read_bytes() for p in pages_of(folder / "site")}
        # A page of the add-in's own closes every bold text it opens: a name cut short in its
        # heading leaves the rest of the page bold.
        problems += [f"{p}: opens bold text {text.lower().count(b'<b>')} times, closes it "
                     f"{text.lower().count(b'</b>')} times" for p, text in pages.items()
                     if b"generated by" in text.lower() and
                     text.lower().count(b"<b>") != text.lower().count(b"</b>")][:5]
        if len(pages) < len(baseline.pages):
            problems.append(f"{len(pages)} pages where the sample has {len(baseline.pages)}")
        if forbidden:  # the viewer's own pages have their scripts
            problems += [f"{p}: holds \"{forbidden}\" unescaped" for p, text in pages.items()
                         if forbidden.encode() in text and
                         forbidden.encode() not in (baseline.site / p).read_bytes()
                         if (baseline.site / p).exists()][:5]
            problems += [f"{p}: holds \"{forbidden}\" unescaped" for p, text in pages.items()
                         if forbidden.encode() in text and not (baseline.site / p).exists()][:5]
        for heading in headings:
            if not any(heading.encode() in text for text in pages.values()):
                problems.append(f"no page shows \"{heading}\"")
        if not problems:
            shutil.rmtree(folder, ignore_errors=True)
        return problems

    failures = sweep(runner, args.jobs, cases, run_one)
    return len(cases), len(cases), {case[0]: problems for case, problems in failures.items()}


def report(what, count, runs, failures):
    print(f"{what}: {count} in a clean run, {runs} runs, {len(failures)} failed")
    for item, problems in sorted(failures.items()):
        print(f"  {item}:")
        for problem in problems[:8]:
            print(f"    {problem}")
        if len(problems) > 8:
            print(f"    ... and {len(problems) - 8} more")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sweep", choices=("calls", "files", "hostile", "check"))
    parser.add_argument("site", nargs="?", help="the site folder, for check")
    parser.add_argument("--bin", default=str(ROOT / "build" / "bin"), help="the built programs")
    parser.add_argument("--model", default=str(ROOT / "host" / "models" / "junction.json"))
    parser.add_argument("--every", type=int, default=1, help="sweep every K-th call or operation")
    parser.add_argument("--runs", type=int, default=0, help="about this many runs, evenly spread")
    parser.add_argument("--kind", choices=("missing", "error", "both"), default="both",
                        help="how the host's calls fail (calls)")
    parser.add_argument("--case", action="append", help="only this hostile model (hostile; repeatable)")
    parser.add_argument("--skip", action="append", help="not this hostile model (hostile; repeatable)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--work", default=None, help="the folder for the runs' folders (default: /tmp)")
    parser.add_argument("--keep", action="store_true", help="keep the folders of failed runs")
    parser.add_argument("--publish", nargs=argparse.REMAINDER, default=[],
                        help="further options of hostsim publish, after all others")
    args = parser.parse_args()
    if args.sweep == "check":
        if not args.site:
            parser.error("check needs the site folder")
        problems = check_site(os.path.abspath(args.site))
        print("\n".join(problems) if problems else "the site passes")
        return 1 if problems else 0
    runner = Runner(args)
    failures = {}
    try:
        what, run = {"calls": ("host calls", sweep_calls), "files": ("file operations", sweep_files),
                     "hostile": ("hostile models", hostile)}[args.sweep]
        count, runs, failures = run(runner, args)
        report(what, count, runs, failures)
    finally:
        runner.close(bool(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
