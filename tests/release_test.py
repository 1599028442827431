#!/usr/bin/env python3
"""tools/release run where no Mac is: the commands it calls on a Mac (flutter,
the library build, codesign, spctl, hdiutil, ditto, xcrun's notarytool and
stapler, security, shasum) are stand-ins on PATH that record what they are
asked and answer as the real ones do. The Flutter project is the hand-written
runner fixture made Brimlane's by the real tools/adopt-runner, and the
entitlements come from the real macos/signing.cmake. The checks are the order
and the flags of the signatures, the entitlements the application is signed
with, the notarisation and stapling order, and the one sentence that stops it
for each missing piece.

Usage: release_test.py REPOSITORY CMAKE
"""
import glob
import json
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

from entitlements import BASE_ENTITLEMENTS

ROOT = os.path.realpath(sys.argv[1])
CMAKE = sys.argv[2]
TEAM = "ABCDE12345"
GROUP = TEAM + ".com.brimlane.app"
HASH = "0123456789ABCDEF0123456789ABCDEF01234567"
IDENTITY = f"Developer ID Application: Brimlane Test ({TEAM})"
DEVELOPMENT = f"Apple Development: Brimlane Test ({TEAM})"
KEY_ID, ISSUER = "KEYID12345", "69a6de70-0000-47e3-e053-5b8c7c11a4d1"
MACH_O = b"\xcf\xfa\xed\xfe" + b"\0" * 60
UNIVERSAL = b"\xca\xfe\xba\xbe" + b"\0" * 60

# The application as flutter build leaves it: the runner's executable, the
# Flutter frameworks, and what plug-ins may bring (a CocoaPods framework with
# an XPC service, a dylib, a helper tool, an app extension, a login item, and
# code among resources: a helper application and a tool under the
# application's Resources, a bundle and a tool under a framework's), next to
# what is no code (resources, a resource bundle, the Dart assets).
APP = {
    "Contents/Info.plist": b"<plist/>",
    "Contents/MacOS/Brimlane": UNIVERSAL,
    "Contents/Resources/AppIcon.icns": b"icon",
    "Contents/Resources/package_privacy.bundle/Contents/Info.plist": b"<plist/>",
    "Contents/Resources/copied-tool": MACH_O,
    "Contents/Resources/Helper.app/Contents/Info.plist": b"<plist/>",
    "Contents/Resources/Helper.app/Contents/MacOS/Helper": MACH_O,
    "Contents/Resources/Helper.app/Contents/Resources/strings.txt": b"text",
    "Contents/Frameworks/App.framework/Versions/A/App": MACH_O,
    "Contents/Frameworks/App.framework/Versions/A/Resources/Info.plist": b"<plist/>",
    "Contents/Frameworks/App.framework/Versions/A/Resources/flutter_assets/AssetManifest.bin": b"x",
    "Contents/Frameworks/FlutterMacOS.framework/Versions/A/FlutterMacOS": UNIVERSAL,
    "Contents/Frameworks/FlutterMacOS.framework/Versions/A/Resources/Info.plist": b"<plist/>",
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/url_launcher_macos": MACH_O,
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/Resources/Info.plist": b"<plist/>",
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/Resources/Opener.bundle/Contents/Info.plist": b"<plist/>",
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/Resources/Opener.bundle/Contents/MacOS/Opener": MACH_O,
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/Resources/open-tool": UNIVERSAL,
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/Resources/privacy.bundle/Contents/Info.plist": b"<plist/>",
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/XPCServices/Fetch.xpc/Contents/Info.plist": b"<plist/>",
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/XPCServices/Fetch.xpc/Contents/MacOS/Fetch": MACH_O,
    "Contents/Frameworks/libswift_plugin.dylib": MACH_O,
    "Contents/Helpers/brimlane-helper": MACH_O,
    "Contents/PlugIns/Share.appex/Contents/Info.plist": b"<plist/>",
    "Contents/PlugIns/Share.appex/Contents/MacOS/Share": MACH_O,
    "Contents/Library/LoginItems/Starter.app/Contents/Info.plist": b"<plist/>",
    "Contents/Library/LoginItems/Starter.app/Contents/MacOS/Starter": MACH_O,
}
LINKS = {
    "Contents/Frameworks/App.framework/Versions/Current": "A",
    "Contents/Frameworks/App.framework/App": "Versions/Current/App",
    "Contents/Frameworks/App.framework/Resources": "Versions/Current/Resources",
    "Contents/Frameworks/FlutterMacOS.framework/Versions/Current": "A",
    "Contents/Frameworks/FlutterMacOS.framework/FlutterMacOS": "Versions/Current/FlutterMacOS",
    "Contents/Frameworks/url_launcher_macos.framework/Versions/Current": "A",
}
# What must carry a signature of its own, and what must not.
NESTED = {
    "Contents/Resources/copied-tool",
    "Contents/Resources/Helper.app",
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/Resources/Opener.bundle",
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/Resources/open-tool",
    "Contents/Frameworks/App.framework",
    "Contents/Frameworks/FlutterMacOS.framework",
    "Contents/Frameworks/url_launcher_macos.framework/Versions/A/XPCServices/Fetch.xpc",
    "Contents/Frameworks/url_launcher_macos.framework",
    "Contents/Frameworks/libswift_plugin.dylib",
    "Contents/Helpers/brimlane-helper",
    "Contents/PlugIns/Share.appex",
    "Contents/Library/LoginItems/Starter.app",
}

# The stand-ins. $STATE keeps what they were asked: one line per call, its
# arguments separated by \x1f, and the marks that stand for tickets.
STUBS = {
    "uname": 'echo "${STUB_UNAME:-Darwin}"',
    "ninja": "exit 0",
    "sleep": "exit 0",
    "cmake": 'exec "$REAL_CMAKE" "$@"',
    "flutter": """
        record flutter "$@"
        env | grep '^FLUTTER_XCODE_' | sort >"$STATE/flutter-environment"
        [ -z "${STUB_NO_APP:-}" ] || exit 0
        cp -R "$STATE/built/." .""",
    "codesign": """
        record codesign "$@"
        if [ "$1" = --verify ]; then exit 0; fi
        target=""
        while [ $# -gt 0 ]; do
          case "$1" in
          --entitlements) cp "$2" "$STATE/entitlements.plist"; shift 2 ;;
          *) target=$1; shift ;;
          esac
        done
        case "$target" in
        *.app) [ ! -e "$target/Contents/embedded.provisionprofile" ] || touch "$STATE/profile-embedded" ;;
        esac""",
    "spctl": """
        record spctl "$@"
        for target; do :; done
        if [ -e "$STATE/stapled-$(basename "$target")" ]; then
          printf '%s: accepted\\nsource=Notarized Developer ID\\n' "$target" >&2; exit 0
        fi
        printf '%s: rejected\\nsource=%s\\n' "$target" "${STUB_SPCTL_SOURCE:-Unnotarized Developer ID}" >&2
        exit 3""",
    "xcrun": """
        if [ "$1" = --find ]; then
          [ "${STUB_MISSING_XCRUN_TOOL:-}" != "$2" ] || exit 1
          echo "/Applications/Xcode.app/Contents/Developer/usr/bin/$2"; exit 0
        fi
        record "$@"
        case "$1 $2" in
        "notarytool submit")
          name=$(basename "$3")
          status=Accepted
          case "$name" in *.zip) status=${STUB_APP_STATUS:-Accepted} ;; *.dmg) status=${STUB_IMAGE_STATUS:-Accepted} ;; esac
          [ "$status" != Accepted ] || touch "$STATE/ticket-$name"
          echo "Conducting pre-submission checks for $name and initiating connection to the Apple notary service..." >&2
          printf '{\\n  "id" : "2efe2717-52ef-43a5-96dc-%012d",\\n  "message" : "Processing complete",\\n  "status" : "%s"\\n}\\n' "$(wc -l <"$STATE/calls")" "$status"
          ;;
        "notarytool log")
          printf '{"jobId":"%s","status":"Invalid","issues":[{"severity":"error","path":"Brimlane.zip/Brimlane.app/Contents/MacOS/Brimlane","message":"The signature does not include a secure timestamp."}]}\\n' "$3"
          ;;
        "stapler staple")
          name=$(basename "$3")
          ticket=$name
          [ "$name" != Brimlane.app ] || ticket=Brimlane.zip
          if [ ! -e "$STATE/ticket-$ticket" ] || [ -n "${STUB_NO_TICKET:-}" ]; then
            echo "CloudKit query for $name failed due to \"Record not found\"." >&2; exit 65
          fi
          [ ! -d "$3" ] || printf 'ticket' >"$3/Contents/CodeResources"
          touch "$STATE/stapled-$name"
          ;;
        "stapler validate")
          [ -e "$STATE/stapled-$(basename "$3")" ]
          ;;
        esac""",
    "ditto": """
        record ditto "$@"
        if [ "$1" = -c ]; then printf 'zip' >"$5"; else cp -RP "$1" "$2"; fi""",
    "hdiutil": """
        record hdiutil "$@"
        busy=$(cat "$STATE/busy" 2>/dev/null || echo "${STUB_HDIUTIL_BUSY:-0}")
        if [ "$busy" -gt 0 ]; then
          echo $((busy - 1)) >"$STATE/busy"; echo "hdiutil: create failed - Resource busy" >&2; exit 1
        fi
        while [ $# -gt 1 ]; do
          [ "$1" != -srcfolder ] || source=$2
          shift
        done
        (cd "$source" && find . | sort) >"$STATE/image-contents"
        [ ! -e "$source/Brimlane.app/Contents/CodeResources" ] || touch "$STATE/image-app-stapled"
        readlink "$source/Applications" >"$STATE/image-applications-link" || true
        printf 'disk image' >"$1\"""",
    "shasum": """
        record shasum "$@"
        sha256sum "$3\"""",
    "security": """
        record security "$@"
        case "$1" in
        find-identity)
          n=0
          printf '%s\\n' "${STUB_IDENTITIES-$HASH \\"$IDENTITY\\"}" | while IFS= read -r line; do
            [ -n "$line" ] || continue
            n=$((n + 1)); echo "  $n) $line"
          done
          echo "     valid identities found" ;;
        cms) [ -z "${STUB_CMS_FAILS:-}" ] || exit 1; cat "$4" ;;
        esac""",
}
# What else the release and the stand-ins run, from this machine: nothing
# outside this list and the stand-ins is on their PATH, so that a missing
# command is missing whatever this machine has.
SYSTEM = ["bash", "env", "sed", "grep", "awk", "tr", "od", "find", "sort", "cp", "ln", "mkdir",
          "rm", "mktemp", "dirname", "basename", "cat", "head", "tail", "wc", "touch", "readlink",
          "sha256sum", "tee", "cmp", "git"]
# Every stand-in records its call before it answers.
PRELUDE = """#!/usr/bin/env bash
record() { (IFS=$'\\x1f'; printf '%s\\n' "$*") >>"$STATE/calls"; }
"""
# The library build lives in the repository, so it is stood in for there.
LIBRARY_BUILD = PRELUDE + 'record build-mac-libraries "$@"\n'


class Scratch:
    """A copy of the repository with what the release reads, the Brimlane
    UI's project adopted by it, and the stand-ins."""

    def __init__(self):
        self.scratch = tempfile.mkdtemp()
        self.root = os.path.join(self.scratch, "brimlane")
        for path in ("tools/release", "tools/adopt-runner", "macos/signing.cmake"):
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            shutil.copy(os.path.join(ROOT, path), os.path.join(self.root, path))
        shutil.copytree(os.path.join(ROOT, "macos", "runner"), os.path.join(self.root, "macos", "runner"))
        write_executable(os.path.join(self.root, "tools", "build-mac-libraries"), LIBRARY_BUILD)
        # The Brimlane UI's project, its runner adopted by this copy.
        self.project = os.path.join(self.scratch, "brimlane_ui")
        os.makedirs(self.project)
        open(os.path.join(self.project, "pubspec.yaml"), "w").close()
        shutil.copytree(os.path.join(ROOT, "tests", "fixtures", "flutter_macos_runner"),
                        os.path.join(self.project, "macos"))
        adopt = subprocess.run([os.path.join(self.root, "tools", "adopt-runner"), self.project],
                               capture_output=True, text=True)
        assert adopt.returncode == 0, adopt.stderr
        # The stand-ins, and the application flutter build makes.
        self.state = os.path.join(self.scratch, "state")
        self.stubs = os.path.join(self.scratch, "stubs")
        self.system = os.path.join(self.scratch, "system")
        for folder in (self.stubs, self.state, self.system):
            os.makedirs(folder)
        for name in SYSTEM:
            os.symlink(shutil.which(name), os.path.join(self.system, name))
        open(os.path.join(self.state, "calls"), "w").close()
        built = os.path.join(self.state, "built", "build", "macos", "Build", "Products", "Release",
                             "Brimlane.app")
        for path, content in APP.items():
            os.makedirs(os.path.dirname(os.path.join(built, path)), exist_ok=True)
            with open(os.path.join(built, path), "wb") as file:
                file.write(content)
        for path, target in LINKS.items():
            os.symlink(target, os.path.join(built, path))
        self.key = os.path.join(self.scratch, "AuthKey_" + KEY_ID + ".p8")
        with open(self.key, "w") as file:
            file.write("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n")

    def release(self, *extra, arguments=None, remove=(), **environment):
        """Runs tools/release on the project at version 1.2.3 with the extra
        arguments, or with the arguments given; returns (exit code, stdout,
        stderr, the stand-ins' calls)."""
        for name in os.listdir(self.state):
            if name != "built":
                os.remove(os.path.join(self.state, name))
        open(os.path.join(self.state, "calls"), "w").close()
        for name, body in STUBS.items():
            if name not in remove:
                write_executable(os.path.join(self.stubs, name), PRELUDE + textwrap.dedent(body) + "\n")
            elif os.path.exists(os.path.join(self.stubs, name)):
                os.remove(os.path.join(self.stubs, name))
        env = {name: value for name, value in os.environ.items()
               if not name.startswith(("BRIMLANE_", "FLUTTER_XCODE_"))}
        env.update(PATH=self.stubs + os.pathsep + self.system, STATE=self.state,
                   REAL_CMAKE=CMAKE, HASH=HASH, IDENTITY=IDENTITY,
                   BRIMLANE_NOTARY_KEY_ID=KEY_ID, BRIMLANE_NOTARY_ISSUER_ID=ISSUER,
                   BRIMLANE_NOTARY_KEY_FILE=self.key)
        env.update(environment)
        if arguments is None:
            arguments = [self.project, "--version", "1.2.3", *extra]
        run = subprocess.run(["bash", os.path.join(self.root, "tools", "release"), *arguments],
                             env=env, capture_output=True, text=True, timeout=120)
        with open(os.path.join(self.state, "calls")) as file:
            calls = [line.rstrip("\n").split("\x1f") for line in file]
        return run.returncode, run.stdout, run.stderr, calls

    def entitlements(self):
        with open(os.path.join(self.state, "entitlements.plist"), "rb") as file:
            return plistlib.load(file)

    def exists(self, name):
        return os.path.exists(os.path.join(self.state, name))

    def remove(self):
        shutil.rmtree(self.scratch, True)

    def profile(self, application_identifier):
        """A provisioning profile as 'security cms -D' prints it; the stand-in
        reads the file as it is."""
        path = os.path.join(self.scratch, application_identifier + ".provisionprofile")
        with open(path, "wb") as file:
            plistlib.dump({
                "Name": "Brimlane Developer ID",
                "TeamIdentifier": [TEAM],
                "Entitlements": {
                    "com.apple.application-identifier": application_identifier,
                    "keychain-access-groups": [TEAM + ".*"],
                },
            }, file)
        return path


class OneRelease(unittest.TestCase):
    """One release with everything at hand, looked at from every side."""

    @classmethod
    def setUpClass(cls):
        cls.s = Scratch()
        cls.code, cls.out, cls.err, cls.calls = cls.s.release(
            arguments=[cls.s.project, "--version", "1.2.3+45"])
        cls.release_folder = os.path.join(cls.s.root, "build", "release")

    @classmethod
    def tearDownClass(cls):
        cls.s.remove()

    def setUp(self):
        self.assertEqual(self.code, 0, self.out + self.err)

    def test_builds_the_release_the_documented_way_with_xcode_signing_ad_hoc(self):
        calls = self.calls
        # The version before "+" names the release, the number after it the build.
        self.assertIn(["build-mac-libraries", "--config", "Release"], calls)
        flutter = next(call for call in calls if call[0] == "flutter")
        self.assertEqual(flutter[1:], ["build", "macos", "--release", "--build-name", "1.2.3",
                                       "--build-number", "45"])
        self.assertLess(calls.index(["build-mac-libraries", "--config", "Release"]),
                        calls.index(flutter))
        # Xcode's own signature needs no certificate and no profile.
        with open(os.path.join(self.s.state, "flutter-environment")) as file:
            self.assertEqual(file.read().splitlines(), [
                "FLUTTER_XCODE_CODE_SIGN_ENTITLEMENTS=",
                "FLUTTER_XCODE_CODE_SIGN_IDENTITY=-",
                "FLUTTER_XCODE_DEVELOPMENT_TEAM=",
                "FLUTTER_XCODE_PROVISIONING_PROFILE_SPECIFIER=",
            ])

    def test_signs_every_piece_of_nested_code_before_what_holds_it_and_the_app_last(self):
        calls = self.calls
        app = os.path.join(self.release_folder, "Brimlane.app")
        signed = [os.path.relpath(call[-1], app) for call in calls
                  if call[0] == "codesign" and "--sign" in call and call[-1].startswith(app)]
        self.assertEqual(signed[-1], ".")
        self.assertEqual(set(signed[:-1]), NESTED)
        self.assertEqual(len(signed), len(NESTED) + 1, "each once")
        # Nothing is signed after what holds it.
        for index, item in enumerate(signed[:-1]):
            for later in signed[index + 1:-1]:
                self.assertFalse(later.startswith(item + "/"),
                                 f"{item} is signed before {later}, which it holds")
        position = {item: index for index, item in enumerate(signed)}
        self.assertLess(position["Contents/Frameworks/url_launcher_macos.framework/Versions/A/XPCServices/Fetch.xpc"],
                        position["Contents/Frameworks/url_launcher_macos.framework"])
        # The whole is checked as Gatekeeper would before it is submitted.
        verify = ["codesign", "--verify", "--deep", "--strict", "--verbose=2", app]
        submit = next(call for call in calls if call[:2] == ["notarytool", "submit"])
        self.assertLess(calls.index(verify), calls.index(submit))

    def test_every_mach_o_is_signed_and_a_bundle_left_unsigned_holds_none(self):
        # Wherever code lies (also under a Resources folder), it carries a
        # signature: its own, or that of the bundle whose main executable it
        # is. The notary service rejects an application with unsigned code.
        app = os.path.join(self.release_folder, "Brimlane.app")
        signed = {os.path.relpath(call[-1], app) for call in self.calls
                  if call[0] == "codesign" and "--sign" in call and call[-1].startswith(app)}
        code = [path for path, content in APP.items() if content[:4] in (MACH_O[:4], UNIVERSAL[:4])]
        bundles = {path[:path.index(extension) + len(extension) - 1]
                   for path in APP for extension in (".app/", ".appex/", ".bundle/", ".framework/",
                                                     ".xpc/")
                   if extension in path}
        for path in code:
            with self.subTest(path):
                self.assertTrue(path in signed or main_executable_of(path) in signed,
                                f"{path} is signed neither itself nor as its bundle's executable")
        for bundle in sorted(bundles - signed):
            with self.subTest(bundle):
                self.assertEqual([path for path in code if path.startswith(bundle + "/")], [],
                                 f"{bundle} is left unsigned but holds code")

    def test_the_flags_of_each_signature(self):
        signatures = [call[1:] for call in self.calls if call[0] == "codesign" and "--sign" in call]
        release = self.release_folder
        flags = ["--force", "--sign", HASH, "--options", "runtime", "--timestamp"]
        *nested, app, image = signatures
        for call in nested:
            self.assertEqual(call[:-1], flags, call[-1])
        self.assertEqual(app, flags + ["--entitlements",
                                       os.path.join(release, "signing", "Brimlane.entitlements"),
                                       os.path.join(release, "Brimlane.app")])
        # The image: the identity and a secure timestamp, nothing for code.
        self.assertEqual(image, ["--force", "--sign", HASH, "--timestamp",
                                 os.path.join(release, "Brimlane-1.2.3.dmg")])

    def test_without_a_profile_the_app_claims_no_keychain_group(self):
        self.assertEqual(self.s.entitlements(), {
            **BASE_ENTITLEMENTS, "com.apple.security.application-groups": [GROUP]})
        self.assertFalse(self.s.exists("profile-embedded"))
        self.assertIn("keychain-access-groups is left out", " ".join(self.err.split()))

    def test_notarises_and_staples_the_app_then_makes_signs_notarises_and_staples_the_image(self):
        out, calls = self.out, self.calls
        release = self.release_folder
        app, image = os.path.join(release, "Brimlane.app"), os.path.join(release, "Brimlane-1.2.3.dmg")
        steps = []
        for call in calls:
            if call[0] == "notarytool" and call[1] == "submit":
                steps.append("submit " + os.path.basename(call[2]))
                self.assertEqual(call[3:], ["--key", self.s.key, "--key-id", KEY_ID, "--issuer", ISSUER,
                                            "--wait", "--output-format", "json"])
            elif call[0] == "stapler":
                steps.append(f"{call[1]} {os.path.basename(call[2])}")
            elif call[0] == "hdiutil":
                steps.append("hdiutil " + call[1])
            elif call[0] == "codesign" and "--sign" in call and call[-1] == image:
                steps.append("sign image")
            elif call[0] == "spctl":
                steps.append(" ".join(["spctl"] + call[3:-1] + [os.path.basename(call[-1])]))
        self.assertEqual(steps, [
            "spctl --type execute Brimlane.app",
            "submit Brimlane.zip",
            "staple Brimlane.app",
            "validate Brimlane.app",
            "hdiutil create",
            "sign image",
            "submit Brimlane-1.2.3.dmg",
            "staple Brimlane-1.2.3.dmg",
            "validate Brimlane-1.2.3.dmg",
            "spctl --type execute Brimlane.app",
            "spctl --type open --context context:primary-signature Brimlane-1.2.3.dmg",
        ])
        # What is submitted first is a zip of the signed application.
        zip_call = next(call for call in calls if call[:2] == ["ditto", "-c"])
        self.assertEqual(zip_call[1:5], ["-c", "-k", "--keepParent", app])
        self.assertEqual(os.path.basename(zip_call[5]), "Brimlane.zip")
        # The image holds the stapled app and a link to /Applications.
        self.assertTrue(self.s.exists("image-app-stapled"))
        with open(os.path.join(self.s.state, "image-applications-link")) as file:
            self.assertEqual(file.read().strip(), "/Applications")
        with open(os.path.join(self.s.state, "image-contents")) as file:
            self.assertIn("./Brimlane.app/Contents/Frameworks/App.framework/Versions/A/App",
                          file.read().splitlines())
        # The checksum, in the form shasum -c reads, and the last line.
        with open(image + ".sha256") as file:
            checksum, name = file.read().split()
        self.assertEqual(name, "Brimlane-1.2.3.dmg")
        self.assertIn(f"SHA-256 {checksum}", out)
        self.assertEqual(out.splitlines()[-1], f"Brimlane 1.2.3+45: build/release/Brimlane-1.2.3.dmg, "
                         f"signed by {IDENTITY}, notarised and stapled, and accepted by Gatekeeper.")

    def test_the_keys_never_reach_the_output(self):
        for secret in (KEY_ID, ISSUER, self.s.key):
            self.assertNotIn(secret, self.out + self.err)


class Release(unittest.TestCase):
    def setUp(self):
        self.s = Scratch()
        self.addCleanup(self.s.remove)

    def release(self, *extra, **options):
        return self.s.release(*extra, **options)

    def test_with_a_profile_it_is_embedded_and_the_keychain_group_claimed(self):
        profile = self.s.profile(GROUP)
        code, out, err, calls = self.release("--profile", profile)
        self.assertEqual(code, 0, out + err)
        self.assertEqual(self.s.entitlements(), {
            **BASE_ENTITLEMENTS,
            "com.apple.application-identifier": GROUP,
            "com.apple.developer.team-identifier": TEAM,
            "com.apple.security.application-groups": [GROUP],
            "keychain-access-groups": [GROUP],
        })
        self.assertTrue(self.s.exists("profile-embedded"), "embedded before the app is signed")
        self.assertIn(["security", "cms", "-D", "-i", profile], calls)

    def test_a_stored_keychain_profile_notarises_instead_of_a_key(self):
        code, out, err, calls = self.release("--keychain-profile", "brimlane-notary",
                                             BRIMLANE_NOTARY_KEY_ID="", BRIMLANE_NOTARY_ISSUER_ID="",
                                             BRIMLANE_NOTARY_KEY_FILE="")
        self.assertEqual(code, 0, out + err)
        for call in calls:
            if call[0] == "notarytool":
                self.assertEqual(call[3:5], ["--keychain-profile", "brimlane-notary"])

    def test_the_version_comes_from_the_tag_on_head(self):
        git = ["git", "-C", self.s.root, "-c", "user.name=t", "-c", "user.email=t@example.com"]
        for command in (["init", "-q"], ["add", "-A"], ["commit", "-qm", "release"],
                        ["tag", "v3.1.0"]):
            subprocess.run(git + command, check=True, capture_output=True)
        code, out, err, calls = self.release(arguments=[self.s.project])
        self.assertEqual(code, 0, out + err)
        flutter = next(call for call in calls if call[0] == "flutter")
        self.assertEqual(flutter[-4:], ["--build-name", "3.1.0", "--build-number", "3.1.0"])
        self.assertTrue(out.splitlines()[-1].startswith("Brimlane 3.1.0: build/release/Brimlane-3.1.0.dmg"))

    def test_earlier_images_are_kept_and_the_rest_is_made_afresh(self):
        out_folder = os.path.join(self.s.root, "build", "release")
        earlier = {"Brimlane-1.0.0.dmg": b"an earlier release",
                   "Brimlane-1.0.0.dmg.sha256": b"0123  Brimlane-1.0.0.dmg\n",
                   "Brimlane-1.2.3.dmg": b"this version, made before",
                   "Brimlane.app/Contents/MacOS/left-over": MACH_O,
                   "notary/application-log.json": b"{}",
                   "signing/Brimlane.entitlements": b"<plist/>"}
        for name, content in earlier.items():
            os.makedirs(os.path.dirname(os.path.join(out_folder, name)), exist_ok=True)
            with open(os.path.join(out_folder, name), "wb") as file:
                file.write(content)
        code, out, err, _ = self.release()
        self.assertEqual(code, 0, out + err)
        for name in ("Brimlane-1.0.0.dmg", "Brimlane-1.0.0.dmg.sha256"):
            with open(os.path.join(out_folder, name), "rb") as file:
                self.assertEqual(file.read(), earlier[name], name)
        with open(os.path.join(out_folder, "Brimlane-1.2.3.dmg"), "rb") as file:
            self.assertEqual(file.read(), b"disk image")
        for name in ("Brimlane.app/Contents/MacOS/left-over", "notary/application-log.json"):
            self.assertFalse(os.path.exists(os.path.join(out_folder, name)), name)

    def test_the_help_says_where_the_version_comes_from_and_what_is_kept(self):
        run = subprocess.run(["bash", os.path.join(self.s.root, "tools", "release"), "--help"],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0)
        words = " ".join(run.stdout.split())
        for needed in ("overrides the version: in the UI's pubspec.yaml", "Brimlane-X.Y.Z.dmg",
                       "images of other versions are kept"):
            self.assertIn(needed, words)

    def test_hdiutil_busy_is_tried_again(self):
        code, out, err, calls = self.release(STUB_HDIUTIL_BUSY="2")
        self.assertEqual(code, 0, out + err)
        self.assertEqual(len([call for call in calls if call[0] == "hdiutil"]), 3)
        code, out, err, _ = self.release(STUB_HDIUTIL_BUSY="9")
        self.assertEqual(code, 1)
        self.assertIn("hdiutil could not make the disk image", err)

    # --- Rejections -----------------------------------------------------------------

    def test_a_rejected_app_prints_the_notary_log_and_stops_before_the_image(self):
        code, out, err, calls = self.release(STUB_APP_STATUS="Invalid")
        self.assertEqual(code, 1, out + err)
        submission = [call for call in calls if call[:2] == ["notarytool", "submit"]]
        self.assertEqual(len(submission), 1)
        log = next(call for call in calls if call[:2] == ["notarytool", "log"])
        self.assertEqual(log[2], "2efe2717-52ef-43a5-96dc-" + log[2][-12:])
        self.assertEqual(log[3:], ["--key", self.s.key, "--key-id", KEY_ID, "--issuer", ISSUER])
        self.assertIn("The signature does not include a secure timestamp.", out)
        self.assertIn("the notary service did not accept Brimlane.zip (Invalid)", err)
        self.assertFalse([call for call in calls if call[0] in ("hdiutil", "stapler")])
        saved = os.path.join(self.s.root, "build", "release", "notary", "application-log.json")
        with open(saved) as file:
            self.assertEqual(json.load(file)["status"], "Invalid")

    def test_a_rejected_image_prints_the_notary_log_and_staples_nothing_to_it(self):
        code, out, err, calls = self.release(STUB_IMAGE_STATUS="Invalid")
        self.assertEqual(code, 1, out + err)
        self.assertTrue([call for call in calls if call[:2] == ["notarytool", "log"]])
        self.assertIn("The signature does not include a secure timestamp.", out)
        self.assertIn("did not accept Brimlane-1.2.3.dmg (Invalid)", err)
        self.assertNotIn(["stapler", "staple", os.path.join(
            self.s.root, "build", "release", "Brimlane-1.2.3.dmg")], calls)

    def test_a_ticket_that_cannot_be_stapled_stops_before_the_image(self):
        code, out, err, calls = self.release(STUB_NO_TICKET="1")
        self.assertEqual(code, 1, out + err)
        self.assertEqual(err.strip().splitlines()[-1],
                         "release: the ticket of Brimlane.app could not be stapled to it (above).")
        self.assertFalse([call for call in calls if call[0] == "hdiutil"])

    def test_gatekeeper_rejecting_for_another_reason_stops_before_notarising(self):
        code, out, err, calls = self.release(STUB_SPCTL_SOURCE="no usable signature")
        self.assertEqual(code, 1, out + err)
        self.assertIn("for another reason than the missing notarisation", err)
        self.assertFalse([call for call in calls if call[0] == "notarytool"])

    # --- Without notarising ---------------------------------------------------------

    def test_no_notarize_makes_a_signed_image_and_says_it_is_not_notarised(self):
        code, out, err, calls = self.release(
            "--no-notarize", BRIMLANE_NOTARY_KEY_ID="", BRIMLANE_NOTARY_ISSUER_ID="",
            BRIMLANE_NOTARY_KEY_FILE="", STUB_MISSING_XCRUN_TOOL="notarytool")
        self.assertEqual(code, 0, out + err)
        self.assertFalse([call for call in calls if call[0] in ("notarytool", "stapler")])
        image = os.path.join(self.s.root, "build", "release", "Brimlane-1.2.3.dmg")
        self.assertIn(["codesign", "--force", "--sign", HASH, "--timestamp", image], calls)
        self.assertTrue(os.path.isfile(image + ".sha256"))
        self.assertTrue(out.splitlines()[-1].startswith(
            f"Brimlane 1.2.3: build/release/Brimlane-1.2.3.dmg is signed by {IDENTITY} but NOT "
            "notarised: Gatekeeper on other Macs refuses it"), out)

    def test_ad_hoc_without_secrets_signs_ad_hoc_and_leaves_gatekeeper_and_the_image_alone(self):
        code, out, err, calls = self.release(
            "--identity", "-", "--no-notarize",
            BRIMLANE_NOTARY_KEY_ID="", BRIMLANE_NOTARY_ISSUER_ID="", BRIMLANE_NOTARY_KEY_FILE="")
        self.assertEqual(code, 0, out + err)
        signatures = [call for call in calls if call[0] == "codesign" and "--sign" in call]
        self.assertEqual(len(signatures), len(NESTED) + 1, "the image is not signed")
        for call in signatures:
            self.assertEqual(call[1:6], ["--force", "--sign", "-", "--options", "runtime"])
            self.assertIn("--timestamp=none", call)
        self.assertEqual(self.s.entitlements(), BASE_ENTITLEMENTS)
        self.assertFalse([call for call in calls
                          if call[0] in ("security", "spctl", "notarytool", "stapler")])
        self.assertIn("is signed ad hoc but NOT notarised", out.splitlines()[-1])

    # --- What stops it at the start -------------------------------------------------

    def assertStops(self, sentence, *extra, arguments=None, remove=(), **environment):
        code, out, err, calls = self.release(*extra, arguments=arguments, remove=remove, **environment)
        self.assertEqual(code, 2, out + err)
        self.assertEqual(len(err.strip().splitlines()), 1, err)
        self.assertIn(sentence, " ".join(err.split()))
        self.assertEqual(err.count(". ") + err.count("? "), 0, "one sentence: " + err)
        self.assertFalse([call for call in calls if call[0] in
                          ("build-mac-libraries", "flutter", "codesign", "hdiutil")], calls)
        self.assertFalse(os.path.exists(os.path.join(self.s.root, "build")))

    def test_stops_without_a_project(self):
        self.assertStops("no Flutter project given: pass the folder of the Brimlane UI's Flutter "
                         "project", arguments=["--version", "1.0.0"])

    def test_stops_at_a_project_whose_runner_is_not_brimlanes(self):
        other = os.path.join(self.s.scratch, "other_ui")
        os.makedirs(other)
        open(os.path.join(other, "pubspec.yaml"), "w").close()
        shutil.copytree(os.path.join(ROOT, "tests", "fixtures", "flutter_macos_runner"),
                        os.path.join(other, "macos"))
        self.assertStops("is not Brimlane's: run tools/adopt-runner", arguments=[other, "--version", "1.0.0"])
        self.assertStops("is not a Flutter project", arguments=[self.s.scratch, "--version", "1.0.0"])
        shutil.rmtree(os.path.join(other, "macos"))
        self.assertStops("has no macOS runner: make one with 'flutter create --platforms=macos .'",
                         arguments=[other, "--version", "1.0.0"])

    def test_stops_at_a_runner_adopted_from_another_checkout(self):
        local = os.path.join(self.s.project, "macos", "Runner", "Configs", "Brimlane.local.xcconfig")
        with open(local) as file:
            text = file.read()
        with open(local, "w") as file:
            file.write(text.replace("BRIMLANE_ROOT = ", "BRIMLANE_ROOT = /elsewhere"))
        self.assertStops(f"the runner of {self.s.project} links the host of /elsewhere")
        os.remove(local)
        self.assertStops(f"the runner of {self.s.project} names no Brimlane checkout (its "
                         "Brimlane.local.xcconfig, which git leaves out, is missing): run "
                         f"tools/adopt-runner {self.s.project} from this checkout")

    def test_stops_at_runner_files_that_are_not_this_checkouts(self):
        xcconfig = os.path.join(self.s.project, "macos", "Runner", "Configs", "Brimlane.xcconfig")
        with open(xcconfig, "a") as file:
            file.write("MACOSX_DEPLOYMENT_TARGET = 10.15\n")
        self.assertStops("differs from this checkout's runner files (Runner/Configs/Brimlane.xcconfig): "
                         f"run tools/adopt-runner {self.s.project} again")

    def test_stops_without_a_version(self):
        self.assertStops("no version given: pass --version 1.2.3, or run it on a commit tagged v1.2.3",
                         arguments=[self.s.project])
        self.assertStops("is not a version macOS takes", arguments=[self.s.project, "--version", "1.2.3-beta"])

    def test_stops_at_each_missing_tool(self):
        self.assertStops("flutter is not on the PATH: install the Flutter SDK", remove=("flutter",))
        self.assertStops("cmake is not on the PATH: brew install cmake ninja", remove=("cmake",))
        self.assertStops("ninja is not on the PATH: brew install cmake ninja", remove=("ninja",))
        self.assertStops("codesign is not on the PATH: it comes with macOS and Xcode",
                         remove=("codesign",))
        self.assertStops("hdiutil is not on the PATH", remove=("hdiutil",))
        self.assertStops("xcrun cannot find notarytool: install Xcode 15 or later",
                         STUB_MISSING_XCRUN_TOOL="notarytool")
        self.assertStops("xcrun cannot find stapler", STUB_MISSING_XCRUN_TOOL="stapler")

    def test_stops_without_a_developer_id_identity(self):
        self.assertStops("no Developer ID Application identity is in your keychains: import your "
                         "Developer ID certificate", STUB_IDENTITIES=f'{HASH} "{DEVELOPMENT}"')
        self.assertStops('the identity "Someone Else" is not among the valid code-signing identities',
                         "--identity", "Someone Else")
        self.assertStops("is not a Developer ID Application identity, which notarisation needs",
                         "--identity", "Apple Development", STUB_IDENTITIES=f'{HASH} "{DEVELOPMENT}"')
        self.assertStops("several identities in your keychains match",
                         STUB_IDENTITIES=f'{HASH} "{IDENTITY}"\n{"F" * 40} "{IDENTITY}"')
        self.assertStops("an ad hoc signature cannot be notarised", "--identity", "-")

    def test_the_same_certificate_in_two_keychains_is_one_identity(self):
        code, out, err, _ = self.release(STUB_IDENTITIES=f'{HASH} "{IDENTITY}"\n{HASH} "{IDENTITY}"')
        self.assertEqual(code, 0, out + err)

    def test_stops_at_a_team_that_is_not_the_identitys(self):
        self.assertStops(f"the team ZZZZZ99999 is not the team of \"{IDENTITY}\" ({TEAM})",
                         "--team", "ZZZZZ99999")

    def test_stops_without_notary_credentials(self):
        self.assertStops("notarising needs App Store Connect credentials: set BRIMLANE_NOTARY_KEY_ID, "
                         "BRIMLANE_NOTARY_ISSUER_ID and BRIMLANE_NOTARY_KEY_FILE, or store them with "
                         "'xcrun notarytool store-credentials NAME' and pass --keychain-profile NAME",
                         BRIMLANE_NOTARY_KEY_ID="", BRIMLANE_NOTARY_ISSUER_ID="",
                         BRIMLANE_NOTARY_KEY_FILE="")
        self.assertStops("BRIMLANE_NOTARY_ISSUER_ID is not set: an App Store Connect API key needs",
                         BRIMLANE_NOTARY_ISSUER_ID="")
        self.assertStops("BRIMLANE_NOTARY_KEY_FILE names /nowhere/AuthKey.p8, which does not exist",
                         BRIMLANE_NOTARY_KEY_FILE="/nowhere/AuthKey.p8")

    def test_stops_at_a_profile_that_does_not_allow_brimlane(self):
        self.assertStops("the provisioning profile /nowhere.provisionprofile does not exist",
                         "--profile", "/nowhere.provisionprofile")
        # One that 'security cms' cannot read allows nothing.
        unreadable = os.path.join(self.s.scratch, "unreadable.provisionprofile")
        open(unreadable, "w").close()
        self.assertStops("is for no application identifier, not " + GROUP, "--profile", unreadable,
                         STUB_CMS_FAILS="1")
        other = self.s.profile(TEAM + ".com.example.other")
        self.assertStops(f"is for {TEAM}.com.example.other, not {GROUP}", "--profile", other)
        self.assertStops("a provisioning profile needs a Developer ID signature, not an ad hoc one",
                         "--identity", "-", "--no-notarize", "--profile", self.s.profile(GROUP))

    def test_stops_on_another_system_than_macos(self):
        self.assertStops("a release is built and signed on a Mac with Xcode", STUB_UNAME="Linux")


class ReleaseWorkflow(unittest.TestCase):
    """.github/workflows/release.yml, read as text: no Mac runs it here."""

    # Xcode 16.4, the default Xcode of both macOS 15 images
    # (actions/runner-images, images/macos/macos-15-arm64-Readme.md and
    # macos-15-Readme.md), which list it under this path.
    XCODE = "/Applications/Xcode_16.4.app/Contents/Developer"

    def read(self, name):
        with open(os.path.join(ROOT, ".github", "workflows", name), encoding="utf-8") as file:
            return file.read()

    def test_pins_xcode_as_every_workflow_that_pins_it(self):
        pins = re.findall(r"^\s*DEVELOPER_DIR:\s*\"?([^\"\s]+)\"?\s*$", self.read("release.yml"), re.M)
        self.assertEqual(pins, [self.XCODE])
        for path in glob.glob(os.path.join(ROOT, ".github", "workflows", "*.y*ml")):
            with open(path, encoding="utf-8") as file:
                for pin in re.findall(r"^\s*DEVELOPER_DIR:\s*\"?([^\"\s]+)\"?\s*$", file.read(), re.M):
                    self.assertEqual(pin, self.XCODE, os.path.basename(path))

    def test_one_run_per_tag_at_a_time_and_none_cancelled(self):
        text = self.read("release.yml")
        concurrency = re.search(r"^concurrency:\n((?:  .*\n)+)", text, re.M)
        self.assertIsNotNone(concurrency)
        self.assertIn("group: release-${{ github.ref }}", concurrency.group(1))
        self.assertIn("cancel-in-progress: false", concurrency.group(1))

    def test_the_release_notes_take_the_oldest_macos_from_the_built_application(self):
        text = self.read("release.yml")
        self.assertIsNone(re.search(r"macOS \d+(\.\d+)* and later", text),
                          "a version written into the notes drifts from the runner's")
        self.assertIn("plutil -extract LSMinimumSystemVersion raw", text)
        self.assertIn("for macOS $minimum and later", text)


def main_executable_of(path):
    """The bundle whose main executable PATH is (relative to the application,
    which is "."), or None: NAME.framework/Versions/V/NAME, or
    NAME.ext/Contents/MacOS/NAME."""
    parts = ("Brimlane.app/" + path).split("/")
    name = parts[-1]
    if len(parts) >= 4 and parts[-3] == "Versions" and parts[-4] == name + ".framework":
        holder = parts[:-3]
    elif len(parts) >= 4 and parts[-2:-1] == ["MacOS"] and parts[-3] == "Contents" \
            and parts[-4].startswith(name + "."):
        holder = parts[:-3]
    else:
        return None
    return "/".join(holder[1:]) or "."


def write_executable(path, text):
    with open(path, "w") as file:
        file.write(text)
    os.chmod(path, 0o755)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
