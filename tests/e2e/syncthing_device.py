"""One Syncthing instance for the sync tests: its configuration, its process and its REST interface.

Everything it is told about is on 127.0.0.1: no discovery, relays, port mapping, usage or crash reports,
upgrades; the only peer it knows is reached at a fixed loopback address.
"""
import json
import os
import signal
import subprocess
import time
import urllib.request
import xml.etree.ElementTree as ElementTree

FOLDER_ID = "tarnwick"
# The files Tarnwick keeps beside a database stay on their own device; only the database travels.
IGNORED = ("*.unsaved", ".*.lock", ".*.prepared.zip", "wb?.zip", "*.partial-*", "conflicts")
REQUEST_WAIT = 30  # seconds for one REST call; a scan answers only once it is done
# Settings under <options>: nothing reaches past loopback, nothing waits on a browser or an upgrade.
OPTIONS = {"globalAnnounceEnabled": "false", "localAnnounceEnabled": "false", "relaysEnabled": "false",
           "natEnabled": "false", "urAccepted": "-1", "crashReportingEnabled": "false",
           "autoUpgradeIntervalH": "0", "startBrowser": "false", "reconnectionIntervalS": "2",
           "minHomeDiskFree": "0"}
# Proxies from the environment would be the one way out of loopback; neither Syncthing nor urllib gets them.
PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy", "no_proxy")


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def set_text(parent, tag, text):
    element = parent.find(tag)
    if element is None:
        element = ElementTree.SubElement(parent, tag)
    element.text = text


class SyncthingDevice:
    def __init__(self, name, root, gui_port, listen_port):
        self.name = name
        self.home = os.path.join(root, name, "home")
        self.share = os.path.join(root, name, "share")
        self.gui_port = gui_port
        self.listen_port = listen_port
        self.log_path = os.path.join(root, name, "syncthing.log")
        self.process = None
        self.env = {key: value for key, value in os.environ.items() if key.lower() not in PROXY_VARIABLES}
        self.env.update(STNODEFAULTFOLDER="1", STNOUPGRADE="1", STNORESTART="1", HOME=os.path.join(root, name))
        self.opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        os.makedirs(os.path.join(self.share, ".stfolder"))
        with open(os.path.join(self.share, ".stignore"), "w") as file:
            file.write("\n".join(IGNORED) + "\n")
        subprocess.run(["syncthing", "generate", "--home", self.home], env=self.env, check=True,
                       capture_output=True, timeout=REQUEST_WAIT)
        self.config_path = os.path.join(self.home, "config.xml")
        self.config = ElementTree.parse(self.config_path)
        self.device_id = self.config.getroot().find("device").get("id")
        self.api_key = self.config.getroot().find("gui/apikey").text

    def configure(self, peer):
        """Writes config.xml before the first start: loopback only, `peer` as the one other device, one folder."""
        root = self.config.getroot()
        set_text(root, "gui/address", f"127.0.0.1:{self.gui_port}")
        options = root.find("options")
        for tag in options.findall("listenAddress") + options.findall("globalAnnounceServer"):
            options.remove(tag)
        set_text(options, "listenAddress", f"tcp://127.0.0.1:{self.listen_port}")
        for tag, value in OPTIONS.items():
            set_text(options, tag, value)

        own_device = root.find("device")
        own_device.set("name", self.name)
        other_device = self.device_entry(root, peer.device_id, peer.name)
        set_text(other_device, "address", f"tcp://127.0.0.1:{peer.listen_port}")
        root.insert(list(root).index(own_device) + 1, other_device)

        folder = self.clone_default(root, "defaults/folder")
        folder.attrib.update(id=FOLDER_ID, label=FOLDER_ID, path=self.share, rescanIntervalS="5",
                             fsWatcherEnabled="false")
        for device in folder.findall("device"):
            folder.remove(device)
        for device_id in (self.device_id, peer.device_id):
            ElementTree.SubElement(folder, "device", id=device_id, introducedBy="")
        set_text(folder, "maxConflicts", "10")
        set_text(folder, "minDiskFree", "0")
        root.insert(0, folder)
        self.config.write(self.config_path)

    def device_entry(self, root, device_id, name):
        device = self.clone_default(root, "defaults/device")
        device.attrib.update(id=device_id, name=name)
        return device

    @staticmethod
    def clone_default(root, path):
        return ElementTree.fromstring(ElementTree.tostring(root.find(path)))

    def start(self):
        """Syncthing in a process group of its own, so the whole group can be ended at once."""
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(["syncthing", "serve", "--no-browser", "--no-restart", "--no-upgrade",
                                             "--home", self.home], env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)

    def stop(self):
        """SIGTERM to the group, then SIGKILL to whatever of it is left (the monitor's child included)."""
        if self.process is None:
            return
        for sent, grace in ((signal.SIGTERM, 10), (signal.SIGKILL, None)):
            try:
                os.killpg(self.process.pid, sent)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                pass
        self.process = None

    def log_tail(self, lines=30):
        with open(self.log_path, errors="replace") as file:
            return "".join(file.readlines()[-lines:])

    def rest(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}", data=data, method=method,
                                         headers={"X-API-Key": self.api_key, "Content-Type": "application/json"})
        with self.opener.open(request, timeout=REQUEST_WAIT) as answer:
            text = answer.read()
        return json.loads(text) if text.strip() else None

    def wait_until_serving(self, deadline):
        while True:
            expect(self.process.poll() is None, f"Syncthing {self.name} ended:\n{self.log_tail()}")
            try:
                return self.rest("GET", "/rest/system/status")
            except OSError:
                expect(time.monotonic() < deadline, f"Syncthing {self.name} does not answer:\n{self.log_tail()}")
                time.sleep(0.3)

    def connected_to(self, peer):
        connection = self.rest("GET", "/rest/system/connections")["connections"].get(peer.device_id, {})
        return connection.get("connected", False)

    def pause(self, peer):
        self.rest("POST", f"/rest/system/pause?device={peer.device_id}")

    def resume(self, peer):
        self.rest("POST", f"/rest/system/resume?device={peer.device_id}")

    def scan(self):
        self.rest("POST", f"/rest/db/scan?folder={FOLDER_ID}")

    def path(self, name):
        return os.path.join(self.share, name)

    def databases(self):
        """Each database file of the shared folder (conflict copies included) with its bytes."""
        files = {}
        for name in sorted(os.listdir(self.share)):
            if not name.endswith(".twk"):
                continue
            try:
                with open(self.path(name), "rb") as file:
                    files[name] = file.read()
            except FileNotFoundError:
                pass  # renamed by Syncthing between the listing and the read; the next look sees it
        return files
