# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Varnel entier authors
"""The program as desktops start it: given a file or a folder, from a command or through its
desktop entry with gio (GNOME's launcher), on a real X display, read through AT-SPI as a screen
reader reads it and used with real clicks (xdotool). Run by scripts/open-with-test inside Xvfb and
a D-Bus session with the accessibility bus; it names each failed check and exits non-zero."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

PROGRAM = sys.argv[1]  # the built program
DESKTOP_ENTRY = sys.argv[2]  # its desktop entry
FIXTURES = sys.argv[3]  # tests/data
SHOTS = sys.argv[4]  # where the screenshots go

# The caption carries the program's version, as the program itself says it.
VERSION = subprocess.run([PROGRAM, "--version"], capture_output=True, text=True,
                         check=True).stdout.split("\n")[0].split(" ")[-1]
CAPTION = "Génération de fichiers DAT de varnels entiers à partir de demi varnels. v" + VERSION
SAVED = "Varnel entier 12 x 180.dat"
# What each focusable control must be called: what it is for, never the drive it shows.
FOCUSABLE_NAMES = {
    "Lecteur du fichier à traiter", "Dossier du fichier à traiter", "Fichiers à traiter",
    "Charger le fichier Demi-Varnel", "Générer le fichier Varnel Entier",
    "Lecteur du fichier à sauver", "Dossier du fichier à sauver",
    "Fichiers du dossier de sauvegarde", "Nom du fichier à sauver", "Sauver le fichier",
    "Lecteurs",  # the list a drive list drops down
}

failures = []


def check(condition, what):
    print(("  ok     " if condition else "  ÉCHEC  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    return predicate()


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


class Running:
    """One start of the program, found on the accessibility bus by its process."""

    def __init__(self, command, cwd, env, known_pid=True):
        self.process = subprocess.Popen(command, cwd=cwd, env=env)
        self.pid = self.process.pid if known_pid else None
        self.app = None

    def find_app(self):
        # gio starts the program itself: it is found by its name among those this start made.
        for app in pyatspi.Registry.getDesktop(0):
            # An application that ends while the bus is read is one that no longer exists.
            try:
                if app is None or app.name != "varnel-entier":
                    continue
                pid = app.get_process_id()
            except Exception:
                continue
            if pid == self.pid or (self.pid is None and pid not in seen_pids):
                self.pid = pid
                return app
        return None

    def wait(self):
        self.app = wait_for(lambda: (a := self.find_app()) and self.window(a) and a)
        if self.app:
            seen_pids.add(self.pid)
        return self.app

    @staticmethod
    def window(app):
        for child in app:
            if child is not None and child.name == CAPTION:
                return child
        return None

    def control(self, name):
        for node in walk(self.window(self.app)):
            if node.name == name:
                return node
        return None

    def boxes(self):
        """The message boxes standing: title, then their texts."""
        found = []
        for child in self.app:
            if child is None or child.name == CAPTION:
                continue
            texts = [n.name for n in walk(child) if n.getRoleName() == "label" and n.name]
            found.append((child.name, texts))
        return found

    def stop(self):
        subprocess.run(["kill", str(self.pid)], check=False)
        if self.process.poll() is None and self.process.pid != self.pid:
            self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        wait_for(lambda: self.find_app() is None, 10)


seen_pids = set()


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def click(node):
    box = extents(node)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)


def press_return_in(title):
    """Return pressed in the message box of that title, as its user would: the box takes the
    keyboard, then the key goes where the keyboard is."""
    pattern = "^" + "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in title) + "$"
    windows = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", pattern],
                             capture_output=True, text=True, timeout=20).stdout.split()
    if not windows:
        return False
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1]], check=False)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    return True


def screen():
    """The screen as (width, height, rgb bytes)."""
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                         capture_output=True, check=True).stdout
    fields = ppm.split(maxsplit=4)
    return int(fields[1]), int(fields[2]), fields[4]


def count_colour(node, colour):
    width, _, pixels = screen()
    box = extents(node)
    n = 0
    for y in range(box.y, box.y + box.height):
        row = (y * width) * 3
        for x in range(box.x, box.x + box.width):
            i = row + x * 3
            if tuple(pixels[i:i + 3]) == colour:
                n += 1
    return n


def selected_items(node):
    return [c.name for c in node if c is not None and c.getState().contains(pyatspi.STATE_SELECTED)]


def open_folders(node):
    """The chain of open folders a folder list shows, from the drive down."""
    items = [c.name for c in node if c is not None]
    return items


def shot(name):
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name)], check=False)


def loaded_and_saved(run, folder, label):
    """The file handed over is selected, loaded and drawn; Generate and Save then write the
    expected bytes beside it."""
    check(run.wait() is not None, f"{label} : la fenêtre s'ouvre")
    if run.app is None:
        return
    files = run.control("Fichiers à traiter")
    comment = run.control("Commentaire du fichier")
    plot_in = run.control("Tracé du demi-varnel")
    check(wait_for(lambda: selected_items(files) == ["demi.dat"]),
          f"{label} : « demi.dat » est choisi dans la liste des fichiers à traiter")
    check(open_folders(run.control("Dossier du fichier à traiter"))[-1] == os.path.basename(folder),
          f"{label} : la liste des dossiers montre « {os.path.basename(folder)} »")
    check(wait_for(lambda: comment.description == "Varnel : 12 x 90 - profil d'essai"),
          f"{label} : le commentaire du fichier est affiché")
    check(plot_in.description == "Demi-varnel de 20 points, tracé en bleu",
          f"{label} : le demi-varnel est tracé (« {plot_in.description} »)")
    blue = count_colour(plot_in, (0, 0, 255))
    check(blue > 100, f"{label} : {blue} pixels bleus dans le tracé du demi-varnel")
    check(run.boxes() == [], f"{label} : aucun message")

    click(run.control("Générer le fichier Varnel Entier"))
    plot_out = run.control("Tracé du varnel entier")
    check(wait_for(lambda: plot_out.description == "Varnel entier de 31 points, tracé en rouge"),
          f"{label} : Générer trace le varnel entier")
    red = count_colour(plot_out, (255, 0, 0))
    check(red > 100, f"{label} : {red} pixels rouges dans le tracé du varnel entier")
    name = run.control("Nom du fichier à sauver").queryText().getText(0, -1)
    check(name == SAVED, f"{label} : nom proposé « {name} »")
    shot(f"ouvrir-avec-{label}.png")
    target = os.path.join(folder, SAVED)
    if os.path.exists(target):
        os.remove(target)
    click(run.control("Sauver le fichier"))
    check(wait_for(lambda: any(texts == ["Sauvegarde de  31 points effectuée"]
                               for _, texts in run.boxes())),
          f"{label} : Sauver confirme « Sauvegarde de  31 points effectuée »")
    press_return_in(target)
    expected = open(os.path.join(FIXTURES, "entier_exemple.dat"), "rb").read()
    saved = open(target, "rb").read() if os.path.exists(target) else b""
    check(saved == expected, f"{label} : {target} a les octets attendus")


def main():
    work = tempfile.mkdtemp(prefix="ouvrir avec ")
    demis = os.path.join(work, "demis")
    elsewhere = os.path.join(work, "ailleurs")
    os.makedirs(demis)
    os.makedirs(elsewhere)
    shutil.copy(os.path.join(FIXTURES, "demi_exemple.dat"), os.path.join(demis, "demi.dat"))
    with open(os.path.join(demis, "etranger.dat"), "wb") as f:
        f.write(b"Profil : 12 x 90\r\n0 0\r\n")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    print("== Le programme lancé avec un fichier, depuis un autre dossier")
    run = Running([PROGRAM, os.path.join(demis, "demi.dat")], elsewhere, env)
    loaded_and_saved(run, demis, "commande")
    if run.app is not None:
        names = {}
        for node in walk(run.window(run.app)):
            state = node.getState()
            if state.contains(pyatspi.STATE_FOCUSABLE) and node.getRoleName() != "list item":
                names[node.name] = node.getRoleName()
        check(set(names) == FOCUSABLE_NAMES,
              "lecteur d'écran : chaque contrôle qui prend le focus dit à quoi il sert "
              f"({sorted(names.items())})")
        drive_list = run.control("Lecteur du fichier à traiter")
        check(drive_list is not None and drive_list.getRoleName() == "combo box",
              "lecteur d'écran : la liste des lecteurs s'appelle « Lecteur du fichier à traiter »")
    run.stop()

    print("== Le même par l'entrée de bureau, avec gio launch")
    bin_dir = tempfile.mkdtemp(prefix="bin-")
    os.symlink(PROGRAM, os.path.join(bin_dir, "varnel-entier"))
    gio_env = dict(env, PATH=bin_dir + os.pathsep + env["PATH"])
    target = os.path.join(demis, SAVED)
    if os.path.exists(target):
        os.remove(target)
    # gio starts the program and goes: the program is found on the bus.
    run = Running(["gio", "launch", DESKTOP_ENTRY, os.path.join(demis, "demi.dat")], elsewhere,
                  gio_env, known_pid=False)
    loaded_and_saved(run, demis, "gio")
    if run.app is not None:
        run.stop()

    print("== Un fichier refusé")
    run = Running([PROGRAM, os.path.join(demis, "etranger.dat")], elsewhere, env)
    if check(run.wait() is not None, "refusé : la fenêtre s'ouvre"):
        check(wait_for(lambda: run.boxes() == [
            ("Impossible de continuer", ["Fichier non issu de Vevozed v2.1.1 ou supérieure"])]),
            f"refusé : le message du chargement se montre sur la fenêtre ({run.boxes()})")
        check(selected_items(run.control("Fichiers à traiter")) == ["etranger.dat"],
              "refusé : le fichier reste choisi dans la liste")
        shot("ouvrir-avec-refuse.png")
        press_return_in("Impossible de continuer")
        check(wait_for(lambda: run.boxes() == []), "refusé : OK ferme le message")
        check(run.control("Commentaire du fichier").description ==
              "-- Commentaire du fichier à traiter --",
              "refusé : la place du commentaire reprend son texte d'attente")
        run.stop()

    print("== Un fichier qui n'existe pas")
    missing = os.path.join(demis, "absent.dat")
    run = Running([PROGRAM, missing], elsewhere, env)
    if check(run.wait() is not None, "absent : la fenêtre s'ouvre"):
        text = f"Le fichier « {missing} » ne peut pas être ouvert : il n'existe pas ou plus."
        check(wait_for(lambda: run.boxes() == [("Ouverture impossible", [text])]),
              f"absent : la fenêtre le dit ({run.boxes()})")
        check(open_folders(run.control("Dossier du fichier à traiter"))[-1] == "ailleurs",
              "absent : la fenêtre montre le dossier courant")
        press_return_in("Ouverture impossible")
        run.stop()

    print("== Un dossier")
    run = Running([PROGRAM, demis], elsewhere, env)
    if check(run.wait() is not None, "dossier : la fenêtre s'ouvre"):
        files = run.control("Fichiers à traiter")
        check(open_folders(run.control("Dossier du fichier à traiter"))[-1] == "demis",
              "dossier : la liste des dossiers montre « demis »")
        listed = [c.name for c in files if c is not None]
        check(SAVED in listed and "demi.dat" in listed and selected_items(files) == [],
              f"dossier : ses fichiers sont listés, aucun choisi ({listed})")
        check(run.boxes() == [], "dossier : aucun message")
        run.stop()

    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(bin_dir, ignore_errors=True)
    if failures:
        print(f"{len(failures)} vérification(s) en échec.", file=sys.stderr)
        return 1
    print("Ouvrir avec : toutes les vérifications passent.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
