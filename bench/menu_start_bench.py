#!/usr/bin/env python3
"""The kiosk's start and menu page at the size of a large outlet, measured from outside.

The real programs, each its own process on loopback: the kiosk (tavonikiosk) full screen on a
private virtual display (Xvfb, a small window manager, Qt Quick's software renderer), the
sample back-office serving a copy of the sample outlet whose menu holds a generated menu
(build/bin/menu_start_outlet; 5,000 products, each with a picture of its own address), an MQTT
broker and, for every kiosk home, the printer emulator that gives the kiosk its printer. What
the kiosk shows comes from its development trace (KIOSK_ROUTE_TRACE: "<ms> route <name>" and
"<ms> frame" at the first frame after it, on the monotonic clock read here too); where to press
from its item map (KIOSK_ITEM_MAP); presses are synthetic (XTest), timed as they are sent. The
back-office logs every request (--log-requests), counted here by path.

Figures, each beside a bare Qt Quick window started the same way in the same run (the host
program with the tests' small module, to its first frame, as startup_bench does):
  1. start of the kiosk program -> first frame of "/home", first start (empty store);
  2. restart on the same home (the menu stored) -> first frame of "/home";
     beside each, the kiosk's processor time until that frame (all threads, and the main
     thread), from the "cpu" line the trace writes after the frame: the work done, which the
     other programs on the machine do not blur as they blur the time;
  3. back-office requests per start (before "/home", and until the kiosk goes quiet);
  4. take-away card on the service selection -> first frame of "/menu", and the menu requests
     of a visit to "/menu" (pages and categories, from "Tap to Order" until the menu page goes
     quiet; the menu windows, special groups and pictures of the visit listed beside them);
  5. resident memory (VmRSS) on "/menu", over every visit (home -> menu -> start over): first,
     last, highest;
  6. the offline load of 20,000 products to the grid's model, from catalogue_bench
     (BM_OfflineLoad/20000), when that bench is built.

    menu_start_bench [--products N] [--starts N] [--visits N] [--json FILE]

build/bin/menu_start_bench runs this with its build's folders. With KIOSK_BENCH_SMOKE=1 every
case runs once with 200 products and two visits (about 15 s); any error ends it non-zero.
Everything it starts it ends again, by process id; its scratch folder is removed."""

import argparse
import ctypes
import json
import math
import os
import re
import shlex
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

SIZE = (1920, 1080)
PAGE_SIZE = 100  # products per menu page the kiosk asks for
SMOKE = os.environ.get("KIOSK_BENCH_SMOKE", "") not in ("", "0")

AIMS = {
    "start": 400.0,
    "restart": 250.0,
    "tap_to_menu": 300.0,
    "menu_rss": 150.0,
    "offline_load": 150.0,
}


class Failure(Exception):
    pass


class Stopped(Exception):
    pass


def on_stop_signal(number, _frame):
    raise Stopped("stopped by signal %d" % number)


def now_ms():
    return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listening(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def wait_until(what, test, seconds, step=0.002):
    end = time.monotonic() + seconds
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() >= end:
            raise Failure("waited %.0f s for %s" % (seconds, what))
        time.sleep(step)


def resident_mib(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    raise Failure("no resident size for process %d" % pid)


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def median(values):
    return statistics.median(values) if values else float("nan")


_libc = ctypes.CDLL(None, use_errno=True)


def die_with_parent():
    # PR_SET_PDEATHSIG: a child this program leaves behind anyway is killed with it.
    _libc.prctl(1, signal.SIGKILL, 0, 0, 0)


class Processes:
    """What this program started, ended by process id in reverse order."""

    def __init__(self, work):
        self.work = work
        self.running = []

    def start(self, name, command, env=None, **kwargs):
        log = open(os.path.join(self.work, name + ".log"), "ab")
        try:
            process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, preexec_fn=die_with_parent,
                                       **kwargs)
        finally:
            log.close()
        self.running.append(process)
        return process

    def stop(self, process, sig=signal.SIGTERM, seconds=5):
        if process.poll() is None:
            os.kill(process.pid, sig)
            try:
                process.wait(seconds)
            except subprocess.TimeoutExpired:
                os.kill(process.pid, signal.SIGKILL)
                process.wait()
        if process in self.running:
            self.running.remove(process)

    def stop_all(self):
        for process in reversed(list(self.running)):
            try:
                self.stop(process)
            except OSError:
                pass

    def log(self, name, lines=30):
        path = os.path.join(self.work, name + ".log")
        if not os.path.exists(path):
            return ""
        with open(path, "rb") as f:
            return "\n".join(f.read().decode("utf-8", "replace").splitlines()[-lines:])


class Clicker:
    """Synthetic presses on the virtual display through XTest, sent at a known moment."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure("cannot open the virtual display %s" % display)

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None

    def click(self, x, y):
        """Moves there, then presses and releases; the time the press went out."""
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XSync(self.display, 0)
        time.sleep(0.03)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        sent = now_ms()
        self.x11.XFlush(self.display)
        self.x11.XSync(self.display, 0)
        return sent


class Backoffice:
    """The sample back-office's request log, read as it grows."""

    LINE = re.compile(r"^sample-backoffice: request (\S+) (\S+) (\d+) ")
    NAMES = [
        ("/api/frontend/item", "menu pages"),
        ("/api/table/item-category", "categories"),
        ("/api/frontend/branch/show/", "branch"),
        ("/api/admin/outlet-menu/eligible", "menu windows"),
        ("/api/frontend/setting", "settings"),
        ("/api/admin/setting/branding", "branding"),
        ("/api/pos/special-groups", "special groups"),
        ("/api/pos/kitchens", "kitchens"),
        ("/api/pictures/", "pictures"),
        ("/releases/", "update check"),
    ]

    def __init__(self, log_path):
        self.path = log_path
        self.requests = []  # (method, path, status)
        self.offset = 0
        self.changed_at = now_ms()

    def read(self):
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            text = f.read()
        end = text.rfind(b"\n") + 1
        self.offset += end
        grew = False
        for line in text[:end].decode("utf-8", "replace").splitlines():
            match = self.LINE.match(line)
            if match:
                self.requests.append((match.group(1), match.group(2), int(match.group(3))))
                grew = True
        if grew:
            self.changed_at = now_ms()
        return len(self.requests)

    def wait_quiet(self, quiet_ms, limit_s):
        """Waits until no request has come for quiet_ms (at most limit_s); whether it did."""
        end = time.monotonic() + limit_s
        while time.monotonic() < end:
            self.read()
            if now_ms() - self.changed_at >= quiet_ms:
                return True
            time.sleep(0.02)
        return False

    @classmethod
    def name(cls, path):
        for prefix, name in cls.NAMES:
            if path == prefix or (prefix.endswith("/") and path.startswith(prefix)):
                return name
        return path

    def since(self, mark):
        """Requests since the mark, by name: {name: count}."""
        counts = {}
        for _method, path, _status in self.requests[mark:]:
            name = self.name(path)
            counts[name] = counts.get(name, 0) + 1
        return counts

    def failures_since(self, mark):
        """Failed API requests (the update check, which the sample back-office does not
        serve, and pictures are left out)."""
        return [(m, p, s) for m, p, s in self.requests[mark:]
                if s >= 400 and p.startswith("/api/") and not p.startswith("/api/pictures/")]


def api_total(counts):
    """Requests to the back-office's API, pictures and the update check left out."""
    return sum(n for name, n in counts.items() if name not in ("pictures", "update check"))


def describe(counts):
    order = [name for _prefix, name in Backoffice.NAMES]
    keys = sorted(counts, key=lambda k: (order.index(k) if k in order else len(order), k))
    return ", ".join("%s %d" % (k, counts[k]) for k in keys) or "none"


class Trace:
    def __init__(self, path):
        self.path = path

    def lines(self):
        try:
            with open(self.path) as f:
                text = f.read()
        except FileNotFoundError:
            return []
        found = []
        for line in text.splitlines():
            ms, _, what = line.partition(" ")
            if ms.isdigit() and what:
                found.append((int(ms), what))
        return found

    def route(self):
        current = None
        for _ms, what in self.lines():
            if what.startswith("route "):
                current = what[6:]
        return current

    def first_frame_on(self, route, start=0):
        """The time of the first frame drawn on the route after line `start`."""
        on = False
        for ms, what in self.lines()[start:]:
            if what.startswith("route "):
                on = what == "route " + route
            elif what == "frame" and on:
                return ms
        return None

    def cpu_at_first_frame_on(self, route, start=0):
        """The processor time (process, main thread; ms) used by the first frame drawn on
        the route after line `start`: the "cpu" line that follows that frame."""
        on = False
        framed = False
        for _ms, what in self.lines()[start:]:
            if framed:
                fields = what.split()
                if len(fields) == 3 and fields[0] == "cpu":
                    return float(fields[1]), float(fields[2])
                return None
            if what.startswith("route "):
                on = what == "route " + route
            elif what == "frame" and on:
                framed = True
        return None


class Stage:
    """Display, broker, back-office, program folders: made once, shared by every case."""

    def __init__(self, args, processes, work):
        self.args = args
        self.processes = processes
        self.work = work
        self.bin = args.bin
        self.source = args.source
        self.homes = 0

        outlet = os.path.join(work, "outlet")
        writer = subprocess.run(
            [os.path.join(self.bin, "menu_start_outlet"),
             os.path.join(self.source, "tools", "sample_backoffice", "data"), outlet,
             str(args.products)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=self.quiet_env())
        if writer.returncode != 0:
            raise Failure("menu_start_outlet failed: %s" % writer.stdout.decode(errors="replace"))

        self.api_port, self.mqtt_port = free_port(), free_port()
        with open(os.path.join(work, "mosquitto.conf"), "w") as conf:
            conf.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n"
                       % self.mqtt_port)
            if os.getuid() == 0:
                conf.write("user root\n")
        processes.start("mosquitto", ["/usr/sbin/mosquitto", "-c",
                                      os.path.join(work, "mosquitto.conf")])
        processes.start("backoffice", [os.path.join(self.bin, "sample-backoffice"),
                                       "--port", str(self.api_port), "--data", outlet,
                                       "--log-requests"], env=self.quiet_env())
        for port in (self.mqtt_port, self.api_port):
            wait_until("127.0.0.1:%d to listen" % port, lambda: listening(port), 20, 0.02)
        self.backoffice = Backoffice(os.path.join(work, "backoffice.log"))

        self.installation = os.path.join(work, "installation.json")
        with open(os.path.join(self.source, "tools", "sample_backoffice",
                               "sample_installation.json")) as f:
            installation = json.load(f)
        origin = "http://127.0.0.1:%d" % self.api_port
        installation.update({
            "production_api_base_urls": {"in": origin + "/api", "co.uk": origin + "/api"},
            "staging_api_base_url": origin + "/api",
            "update_server_url": origin,
            "default_mqtt_broker_host": "127.0.0.1",
            "secure_storage_backend": "file",
            "reachability_primary_endpoint": "127.0.0.1:%d" % self.api_port,
            "reachability_secondary_endpoint": "127.0.0.1:%d" % self.mqtt_port,
            "reachability_lookup_host": "localhost",
            "qr_probe_host": "localhost",
            "directions_service_host": "",
            "map_search_host": "",
        })
        with open(self.installation, "w") as f:
            json.dump(installation, f)

        # The kiosk's program folder, its environment file naming these ports.
        self.kiosk_program = self.program_folder("kiosk", os.path.join(self.bin, "data", "app.so"))
        shutil.copytree(os.path.join(self.bin, "data", "app_assets"),
                        os.path.join(work, "kiosk", "data", "app_assets"))
        env_file = os.path.join(work, "kiosk", "data", "app_assets", ".env.prod")
        with open(env_file) as f:
            lines = f.read().splitlines()
        replaced = {"API_BASE_URL": origin + "/api", "MQTT_BROKER_HOST": "127.0.0.1",
                    "MQTT_PORT": str(self.mqtt_port)}
        lines = ["%s=%s" % (l.split("=", 1)[0], replaced[l.split("=", 1)[0]])
                 if l.split("=", 1)[0] in replaced else l for l in lines]
        with open(env_file, "w") as f:
            f.write("\n".join(lines) + "\n")
        # The bare window: the same host program with the tests' small module.
        self.bare_program = self.program_folder("bare", args.test_module)
        os.makedirs(os.path.join(work, "bare", "data", "app_assets"))

        # A private virtual display with a small window manager, which carries out the
        # kiosk's full-screen request.
        read_end, write_end = os.pipe()
        processes.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "%dx%dx24" % SIZE, "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("the virtual display did not start: %s" % processes.log("xvfb"))
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        processes.start("wm", ["matchbox-window-manager", "-use_titlebar", "no",
                               "-use_cursor", "no"], env=dict(self.quiet_env(),
                                                              DISPLAY=self.display))
        self.clicker = Clicker(self.display)

    def program_folder(self, name, module):
        folder = os.path.join(self.work, name)
        os.makedirs(os.path.join(folder, "data"))
        program = os.path.join(folder, "tavonikiosk")
        try:
            os.link(os.path.join(self.bin, "tavonikiosk"), program)
        except OSError:
            shutil.copy(os.path.join(self.bin, "tavonikiosk"), program)
        os.symlink(module, os.path.join(folder, "data", "app.so"))
        return program

    @staticmethod
    def quiet_env():
        """This program's environment without what would point a child elsewhere."""
        dropped = ("KIOSK_", "QT_", "XDG_", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS",
                   "http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                   "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "TMPDIR")
        return {k: v for k, v in os.environ.items() if not k.startswith(dropped)}

    def new_home(self):
        self.homes += 1
        home = os.path.join(self.work, "home-%d" % self.homes)
        for sub in ("data", "config", "cache", "tmp", "runtime"):
            os.makedirs(os.path.join(home, sub))
        os.chmod(home, 0o700)
        os.chmod(os.path.join(home, "runtime"), 0o700)
        env = dict(self.quiet_env(), HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
                   TMPDIR=os.path.join(home, "tmp"), DISPLAY=self.display,
                   QT_QPA_PLATFORM="xcb", QT_QUICK_BACKEND="software")
        return home, env

    def remove_home(self, home):
        shutil.rmtree(home, ignore_errors=True)


class Kiosk:
    """The kiosk in a home of its own, with a printer emulator that gave it its printer."""

    def __init__(self, stage, item_map=False):
        self.stage = stage
        self.home, self.env = stage.new_home()
        self.name = os.path.basename(self.home)
        self.trace = Trace(os.path.join(self.home, "routes"))
        self.item_map = os.path.join(self.home, "items") if item_map else None
        self.env.update(KIOSK_INSTALLATION_FILE=stage.installation,
                        KIOSK_STORE_CONFIG_FILE=os.path.join(
                            stage.source, "tools", "sample_backoffice", "data",
                            "store_config.json"),
                        KIOSK_ROUTE_TRACE=self.trace.path)
        if stage.args.keep_logs:
            self.env["QT_MESSAGE_PATTERN"] = "%{time boot} %{message}"
        if self.item_map:
            self.env["KIOSK_ITEM_MAP"] = self.item_map
        printer_port = free_port()
        self.printer = stage.processes.start(
            self.name + "-printer",
            [os.path.join(stage.bin, "printer-emulator"), "--port", str(printer_port), "--out",
             os.path.join(self.home, "printouts"), "--save-printer"], env=self.env)
        wait_until("the printer emulator to listen", lambda: listening(printer_port), 20, 0.02)
        self.process = None
        self.runs = 0
        self.started = 0.0

    def start(self):
        if os.path.exists(self.trace.path):
            os.remove(self.trace.path)
        self.runs += 1
        self.console = "%s-kiosk-%d" % (self.name, self.runs)
        self.started = now_ms()
        command = [self.stage.kiosk_program]
        if self.stage.args.kiosk_prefix:
            command = shlex.split(self.stage.args.kiosk_prefix.replace(
                "{run}", self.console)) + command
        self.process = self.stage.processes.start(self.console, command,
                                                  env=self.env)

    def stop(self):
        """Ends the kiosk as closing its window would (SIGTERM), waiting for it to go."""
        if self.process:
            self.stage.processes.stop(self.process, signal.SIGTERM, 15)
            self.process = None
            if self.stage.args.keep_logs:
                self.keep_routes()

    def keep_routes(self):
        """Routes and frames of this run, in ms from the program's start, beside its output."""
        path = os.path.join(self.stage.work, self.console + "-routes.log")
        with open(path, "w") as out:
            out.write("started at %.3f ms on the monotonic clock\n" % self.started)
            for ms, what in self.trace.lines():
                out.write("%7d %s\n" % (ms - self.started, what))
        # The back-office's answers to this run, from the program's start.
        answered = re.compile(r"^sample-backoffice: request (\S+ \S+ \d+) ([\d.]+) ms, "
                              r"answered at ([\d.]+) ms")
        with open(os.path.join(self.stage.work, "backoffice.log"), errors="replace") as f:
            office = f.read().splitlines()
        with open(os.path.join(self.stage.work, self.console + "-requests.log"), "w") as out:
            for line in office:
                found = answered.match(line)
                if found and float(found.group(3)) >= self.started:
                    out.write("%7.1f %s (%s ms)\n" % (float(found.group(3)) - self.started,
                                                      found.group(1), found.group(2)))
        # The program's own lines carry the monotonic clock too: shown from its start.
        console = os.path.join(self.stage.work, self.console + ".log")
        with open(console, errors="replace") as f:
            lines = f.read().splitlines()
        with open(console, "w") as out:
            for line in lines:
                stamp, _, rest = line.strip().partition(" ")
                try:
                    line = "%7d %s" % (float(stamp) * 1000 - self.started, rest)
                except ValueError:
                    pass
                out.write(line + "\n")

    def close(self):
        self.stop()
        self.stage.processes.stop(self.printer)
        self.stage.remove_home(self.home)

    def alive(self):
        if self.process.poll() is not None:
            raise Failure("the kiosk ended with %s:\n%s"
                          % (self.process.returncode, self.stage.processes.log(self.console)))
        return True

    def wait_frame_on(self, route, start, seconds):
        def shown():
            self.alive()
            return self.trace.first_frame_on(route, start)
        try:
            return wait_until('the first frame of "%s"' % route, shown, seconds)
        except Failure as failure:
            raise Failure("%s (it shows %s)\n%s" % (failure, self.trace.route(),
                                                    self.stage.processes.log(self.console)))

    def loaded_products(self):
        text = self.stage.processes.log(self.console, lines=100000)
        found = re.findall(r"Menu ready: \d+ categories, (\d+) products", text)
        return int(found[-1]) if found else None

    def items(self):
        try:
            with open(self.item_map, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        found = []
        for line in lines:
            fields = line.split("\t")
            if len(fields) != 3:
                continue
            try:
                x, y, w, h, enabled = (int(v) for v in fields[0].split())
            except ValueError:
                continue
            found.append({"rect": (x, y, w, h), "enabled": enabled == 1, "name": fields[1]})
        return found

    def spot(self, name):
        for item in reversed(self.items()):
            x, y, w, h = item["rect"]
            cx, cy = x + w // 2, y + h // 2
            if (item["name"] == name and item["enabled"] and 0 <= cx < SIZE[0]
                    and 0 <= cy < SIZE[1]):
                return (cx, cy)
        return None

    def steady_spot(self, name, seconds=15):
        """The middle of the named item, once it has stood still between two item maps."""
        last = [None]

        def steady():
            self.alive()
            spot = self.spot(name)
            if spot and spot == last[0]:
                return spot
            last[0] = spot
            return None
        return wait_until('"%s" to stand still on %s' % (name, self.trace.route()), steady,
                          seconds, 0.25)

    def shows_products(self):
        return any(item["name"].startswith("productCard_") for item in self.items())


class Bench:
    def __init__(self, args, stage):
        self.args = args
        self.stage = stage
        self.smoke = args.smoke
        self.quiet_ms = 400 if self.smoke else 1500
        self.quiet_limit = 4 if self.smoke else 20
        self.start_limit = 60
        self.figures = {}

    def note(self, text):
        print(text, flush=True)

    # ---- the bare window -------------------------------------------------------------------

    def bare_windows(self, runs):
        times, rss = [], []
        for run in range(runs):
            home, env = self.stage.new_home()
            trace = os.path.join(home, "win32.jsonl")
            env["KIOSK_WIN32_TRACE"] = trace
            started = now_ms()
            process = self.stage.processes.start("bare-%d" % run, [self.stage.bare_program],
                                                 env=env)

            def shown():
                if process.poll() is not None:
                    raise Failure("the bare window's program ended with %s:\n%s"
                                  % (process.returncode,
                                     self.stage.processes.log("bare-%d" % run)))
                try:
                    with open(trace) as f:
                        for line in f:
                            if '"call":"ShowWindow"' in line:
                                return json.loads(line)["t"]
                except FileNotFoundError:
                    pass
                return None
            shown_at = wait_until("the bare window's first frame", shown, 30, 0.001)
            rss.append(resident_mib(process.pid))
            self.stage.processes.stop(process, signal.SIGKILL)
            self.stage.remove_home(home)
            times.append(shown_at - started)
        self.figures["bare_ms"] = times
        self.figures["bare_rss_mib"] = rss
        self.note("bare Qt Quick window: %s ms to its first frame, %.1f MiB"
                  % (", ".join("%.0f" % t for t in times), median(rss)))

    # ---- starts ------------------------------------------------------------------------------

    def start_to_home(self, kiosk, first):
        office = self.stage.backoffice
        mark = office.read()
        kiosk.start()
        frame = kiosk.wait_frame_on("/home", 0, self.start_limit)
        before_home = office.read()
        elapsed = frame - kiosk.started
        rss_home = resident_mib(kiosk.process.pid)
        cpu = wait_until('the processor time at the first frame of "/home"',
                         lambda: kiosk.trace.cpu_at_first_frame_on("/home"), 5)
        went_quiet = office.wait_quiet(self.quiet_ms, self.quiet_limit)
        products = kiosk.loaded_products()
        if products != self.args.products:
            raise Failure("the kiosk loaded %s products, not %d:\n%s"
                          % (products, self.args.products,
                             self.stage.processes.log(kiosk.console)))
        failed = office.failures_since(mark)
        if failed:
            raise Failure("requests of the start failed: %s" % failed[:5])
        counts_before = {}
        for _method, path, _status in office.requests[mark:before_home]:
            name = Backoffice.name(path)
            counts_before[name] = counts_before.get(name, 0) + 1
        whole = office.since(mark)
        self.note("  %s: \"/home\" after %.0f ms (processor time %.0f ms, main thread %.0f ms), "
                  "%.1f MiB; requests before \"/home\": %s; whole start%s: %s"
                  % ("start" if first else "restart", elapsed, cpu[0], cpu[1], rss_home,
                     describe(counts_before), "" if went_quiet else " (never quiet)",
                     describe(whole)))
        return elapsed, rss_home, counts_before, whole, cpu

    def starts(self, runs):
        results = {"start": [], "restart": []}
        for run in range(runs):
            kiosk = Kiosk(self.stage)
            try:
                results["start"].append(self.start_to_home(kiosk, True))
                kiosk.stop()
                results["restart"].append(self.start_to_home(kiosk, False))
            finally:
                kiosk.close()
        for case, rows in results.items():
            self.figures[case + "_ms"] = [r[0] for r in rows]
            self.figures[case + "_rss_mib"] = [r[1] for r in rows]
            self.figures[case + "_requests_before_home"] = [r[2] for r in rows]
            self.figures[case + "_requests"] = [r[3] for r in rows]
            self.figures[case + "_cpu_ms"] = [r[4][0] for r in rows]
            self.figures[case + "_main_cpu_ms"] = [r[4][1] for r in rows]

    # ---- visits to the menu --------------------------------------------------------------

    def go(self, kiosk, name, route):
        """Presses the named item and waits for the first frame of the route; a press lost
        while a page was still moving in is made once more."""
        start = len(kiosk.trace.lines())
        kiosk.stage.clicker.click(*kiosk.steady_spot(name))
        try:
            return kiosk.wait_frame_on(route, start, 10)
        except Failure:
            if kiosk.trace.route() == route:
                raise
            kiosk.stage.clicker.click(*kiosk.steady_spot(name))
            return kiosk.wait_frame_on(route, start, 30)

    def visit(self, kiosk, number):
        office = self.stage.backoffice
        # The attract screen settles, as between two customers.
        time.sleep(0.3 if self.smoke else 1.5)
        mark = office.read()
        self.go(kiosk, "tapToOrderArea", "/service-selection")
        # A customer reads the two cards before choosing; they have come in by then.
        time.sleep(0.4 if self.smoke else 1.0)
        spot = kiosk.steady_spot("serviceCard_TAKEAWAY")
        start = len(kiosk.trace.lines())
        tapped = kiosk.stage.clicker.click(*spot)
        try:
            frame = kiosk.wait_frame_on("/menu", start, 10)
            tap_to_menu = frame - tapped
        except Failure:
            if kiosk.trace.route() == "/menu":
                raise
            # A lost press: pressed again, this visit's time is not counted.
            kiosk.stage.clicker.click(*kiosk.steady_spot("serviceCard_TAKEAWAY"))
            kiosk.wait_frame_on("/menu", start, 30)
            tap_to_menu = None
        wait_until("product cards on the menu", lambda: kiosk.alive() and kiosk.shows_products(),
                   30, 0.05)
        went_quiet = office.wait_quiet(self.quiet_ms, self.quiet_limit)
        rss = resident_mib(kiosk.process.pid)
        failed = office.failures_since(mark)
        if failed:
            raise Failure("requests of a visit to the menu failed: %s" % failed[:5])
        counts = office.since(mark)
        self.note("  visit %2d: take-away to \"/menu\" %s, %.1f MiB; requests%s: %s"
                  % (number, "%.0f ms" % tap_to_menu if tap_to_menu is not None else
                     "(press lost, not counted)", rss, "" if went_quiet else " (never quiet)",
                     describe(counts)))
        self.go(kiosk, "menuStartOver", "/home")
        return tap_to_menu, rss, counts

    def visits(self, count):
        kiosk = Kiosk(self.stage, item_map=True)
        try:
            kiosk.start()
            kiosk.wait_frame_on("/home", 0, self.start_limit)
            self.stage.backoffice.wait_quiet(self.quiet_ms, self.quiet_limit)
            rows = [self.visit(kiosk, n + 1) for n in range(count)]
        finally:
            kiosk.close()
        self.figures["tap_to_menu_ms"] = [r[0] for r in rows if r[0] is not None]
        self.figures["menu_rss_mib"] = [r[1] for r in rows]
        self.figures["visit_requests"] = [r[2] for r in rows]
        if not self.figures["tap_to_menu_ms"]:
            raise Failure("no visit's take-away press was timed")

    # ---- the offline load, from catalogue_bench --------------------------------------------

    def offline_load(self):
        program = os.path.join(self.stage.bin, "catalogue_bench")
        if not os.path.exists(program):
            self.note("  catalogue_bench is not built: no offline-load figure")
            return
        out = os.path.join(self.stage.work, "catalogue.json")
        ran = subprocess.run([program, "--benchmark_filter=BM_OfflineLoad/20000",
                              "--benchmark_out=" + out, "--benchmark_out_format=json"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             env=dict(self.stage.quiet_env(), QT_QPA_PLATFORM="offscreen"))
        if ran.returncode != 0:
            raise Failure("catalogue_bench failed:\n%s" % ran.stdout.decode(errors="replace")[-2000:])
        with open(out) as f:
            report = json.load(f)
        for entry in report.get("benchmarks", []):
            if entry.get("error_occurred"):
                raise Failure("catalogue_bench: %s" % entry.get("error_message"))
            if entry["name"].startswith("BM_OfflineLoad/20000"):
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
                self.figures["offline_load_ms"] = [entry["real_time"] * scale]
                return
        raise Failure("catalogue_bench gave no BM_OfflineLoad/20000 figure")

    # ---- the table -------------------------------------------------------------------------

    def table(self):
        f = self.figures
        bare = median(f["bare_ms"])
        bare_rss = median(f["bare_rss_mib"])
        rows = []

        def timing(label, key, aim):
            values = f.get(key)
            if not values:
                return
            m = median(values)
            rows.append((label, "%.0f ms" % m, "%.0f-%.0f" % (min(values), max(values)),
                         "%.1fx" % (m / bare), "< %.0f ms" % aim if aim else "",
                         "" if not aim else ("met" if m < aim else "MISSED")))

        def processor(case):
            # The kiosk's processor time until that frame, all threads and the main thread:
            # the work it did, whatever else the machine ran meanwhile.
            for key, label in ((case + "_cpu_ms", "   processor time until then, all threads"),
                               (case + "_main_cpu_ms", "   processor time until then, main thread")):
                values = f.get(key)
                if values:
                    rows.append((label, "%.0f ms" % median(values),
                                 "%.0f-%.0f" % (min(values), max(values)), "", "", ""))

        def memory(label, value, aim, spread=""):
            rows.append((label, "%.1f MiB" % value, spread, "%.1fx" % (value / bare_rss),
                         "< %.0f MiB" % aim if aim else "",
                         "" if not aim else ("met" if value < aim else "MISSED")))

        def requests(label, key, meets, aim_text):
            values = f.get(key)
            if not values:
                return
            totals = [api_total(c) for c in values]
            pictures = [c.get("pictures", 0) for c in values]
            worst = values[totals.index(max(totals))]
            rows.append((label, "%d" % median(totals), "%d-%d" % (min(totals), max(totals)),
                         "", aim_text, "met" if all(meets(c) for c in values) else "MISSED"))
            detail = "by path (the run with the most): %s" % describe(
                {k: v for k, v in worst.items() if k != "pictures"})
            if any(pictures):
                detail += "; and pictures: median %d, %d-%d" % (
                    median(pictures), min(pictures), max(pictures))
            rows.append(detail)

        pages = math.ceil(self.args.products / PAGE_SIZE)

        def one_set(counts):
            return (counts.get("menu pages", 0) <= pages and counts.get("categories", 0) <= 1
                    and counts.get("branch", 0) <= 1)
        one_set_text = "%d pages, 1 categories, 1 branch" % pages

        rows.append(("bare Qt Quick window: start -> first frame", "%.0f ms" % bare,
                     "%.0f-%.0f" % (min(f["bare_ms"]), max(f["bare_ms"])), "1.0x", "", ""))
        timing('1. start -> "/home" (first start, empty store)', "start_ms", AIMS["start"])
        processor("start")
        timing('2. restart -> "/home" (menu stored)', "restart_ms", AIMS["restart"])
        processor("restart")
        requests("3. requests per first start, before \"/home\"", "start_requests_before_home",
                 one_set, one_set_text)
        requests("   requests per first start, until quiet", "start_requests", one_set,
                 one_set_text)
        requests("   requests per restart, until quiet", "restart_requests", one_set,
                 one_set_text)
        timing('4. take-away -> first frame of "/menu"', "tap_to_menu_ms", AIMS["tap_to_menu"])
        visits = f.get("visit_requests")
        if visits:
            # The menu itself (its pages and the categories) is fresh on every visit here; the
            # menu windows and the special groups are asked for at each visit by design, and the
            # pictures as the grid shows them: those are listed, not counted against the aim.
            menu = [c.get("menu pages", 0) + c.get("categories", 0) for c in visits]
            f["visit_menu_requests"] = menu
            rows.append(('   menu requests per visit to "/menu" (pages, categories)',
                         "%d" % median(menu), "%d-%d" % (min(menu), max(menu)), "",
                         "none (menu fresh)", "met" if max(menu) == 0 else "MISSED"))
            others = {}
            for counts in visits:
                for name in counts:
                    if name not in ("menu pages", "categories"):
                        others.setdefault(name, [])
            for counts in visits:
                for name in others:
                    others[name].append(counts.get(name, 0))
            order = [name for _prefix, name in Backoffice.NAMES]
            names = sorted(others, key=lambda k: (order.index(k) if k in order else len(order), k))
            rows.append("other requests per visit, not counted (median, range): %s" % (
                ", ".join("%s %d (%d-%d)" % (name, median(others[name]), min(others[name]),
                                             max(others[name])) for name in names) or "none"))
        rss = f["menu_rss_mib"]
        memory('5. RSS on "/menu", first visit', rss[0], AIMS["menu_rss"])
        memory("   RSS over %d visits: last" % len(rss), rss[-1], AIMS["menu_rss"])
        memory("   RSS over %d visits: highest" % len(rss), max(rss), AIMS["menu_rss"])
        rows.append("growth over the visits %+.1f MiB, after the first visit %+.1f MiB"
                    % (rss[-1] - rss[0], rss[-1] - rss[min(1, len(rss) - 1)]))
        memory('   RSS on "/home" after a first start', median(f["start_rss_mib"]), 0)
        if f.get("offline_load_ms"):
            value = f["offline_load_ms"][0]
            rows.append(("6. offline load, 20,000 products -> grid model", "%.0f ms" % value,
                         "", "%.1fx" % (value / bare), "< %.0f ms" % AIMS["offline_load"],
                         "met" if value < AIMS["offline_load"] else "MISSED"))
            rows.append("from catalogue_bench BM_OfflineLoad/20000, in its own process")

        table = [self.HEADER] + [r for r in rows if isinstance(r, tuple)]
        widths = [max(len(r[i]) for r in table) for i in range(6)]
        lines = []
        for row in [self.HEADER] + rows:
            if isinstance(row, str):
                lines.append("      " + row)
                continue
            lines.append("  ".join(cell.ljust(widths[i]) if i == 0 else cell.rjust(widths[i])
                                   if i < 4 else cell.ljust(widths[i])
                                   for i, cell in enumerate(row)).rstrip())
        return "\n".join(lines)

    # "x bare": a time over the bare window's start, a size over its resident size.
    HEADER = ("figure", "median", "range", "x bare", "aim", "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--source", required=True, help="the source folder")
    parser.add_argument("--test-module", required=True, help="the tests' small host module")
    parser.add_argument("--products", type=int, default=200 if SMOKE else 5000)
    parser.add_argument("--starts", type=int, default=1 if SMOKE else 5,
                        help="first starts, each followed by a restart")
    parser.add_argument("--visits", type=int, default=2 if SMOKE else 20)
    parser.add_argument("--bare", type=int, default=3 if SMOKE else 10,
                        help="starts of the bare window")
    parser.add_argument("--no-offline-load", action="store_true",
                        help="leave out catalogue_bench's offline-load figure")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--kiosk-prefix", metavar="COMMAND",
                        help="run the kiosk under this command, e.g. a profiler; {run} is "
                        "replaced by the run's name")
    parser.add_argument("--keep-logs", metavar="DIR",
                        help="copy every program's output here at the end; the kiosk's lines "
                             "carry the milliseconds since its start")
    args, rest = parser.parse_known_args()
    # Google Benchmark's own options, which a runner may give every bench, are let through.
    unknown = [a for a in rest if not a.startswith("--benchmark_")]
    if unknown:
        parser.error("unrecognised arguments: %s" % " ".join(unknown))
    args.smoke = SMOKE
    args.bin, args.source, args.test_module = (
        os.path.abspath(p) for p in (args.bin, args.source, args.test_module))
    if min(args.products, args.starts, args.visits, args.bare) < 1:
        parser.error("--products, --starts, --visits and --bare need at least 1")

    signal.signal(signal.SIGTERM, on_stop_signal)
    signal.signal(signal.SIGINT, on_stop_signal)
    work = tempfile.mkdtemp(prefix="kiosk-menu-start-")
    processes = Processes(work)
    stage = None
    began = time.monotonic()
    load_before = load_average()
    try:
        print("menu_start_bench%s: %d products, %d starts and restarts, %d visits; "
              "%d processors, load %s" % (" (smoke)" if SMOKE else "", args.products,
                                          args.starts, args.visits, os.cpu_count(), load_before),
              flush=True)
        stage = Stage(args, processes, work)
        bench = Bench(args, stage)
        bench.bare_windows(args.bare)
        bench.starts(args.starts)
        bench.visits(args.visits)
        if not SMOKE and not args.no_offline_load:
            bench.offline_load()
        print()
        print(bench.table())
        print("\nload before %s, after %s; %.0f s" % (load_before, load_average(),
                                                      time.monotonic() - began))
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"products": args.products, "load_before": load_before,
                           "load_after": load_average(), "figures": bench.figures}, f, indent=2)
        return 0
    except (Failure, Stopped) as failure:
        print("menu_start_bench: FAILED: %s" % failure, file=sys.stderr, flush=True)
        return 130 if isinstance(failure, Stopped) else 1
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        if stage:
            stage.clicker.close()
        processes.stop_all()
        if args.keep_logs:
            os.makedirs(args.keep_logs, exist_ok=True)
            for name in os.listdir(work):
                if name.endswith(".log"):
                    shutil.copy(os.path.join(work, name), args.keep_logs)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
