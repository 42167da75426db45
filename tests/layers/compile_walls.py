#!/usr/bin/env python3
"""The compiler holds the layer walls: a source compiled with exactly the flags of a layer's own
files cannot include a folder that layer may not include, while the folders it may include
compile. Each probe is a small file in a scratch folder, compiled with -fsyntax-only.

Usage: compile_walls.py <build folder> <source root>
"""
import json
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

# (layer, a file of that layer whose flags the probe takes, header, compiles?)
PROBES = [
    ("ui", "ui/MainDialogModel.cpp", "targets/TargetTable.h", True),
    ("ui", "ui/MainDialogModel.cpp", "device/KxFun.h", False),
    ("ui", "ui/MainDialogModel.cpp", "vscrlib/VsCRLib.h", False),
    ("ui", "ui/MainDialogModel.cpp", "targets/DevTypeInfo.h", False),
    ("ui", "ui/MainDialogModel.cpp", "wx/TrelvikDlg.h", False),
    ("wx", "wx/TrelvikDlg.cpp", "ui/MainDialogModel.h", True),
    ("wx", "wx/TrelvikDlg.cpp", "device/KxFun.h", False),
    ("wx", "wx/TrelvikDlg.cpp", "vscrlib/VsCRLib.h", False),
    ("wx", "wx/TrelvikDlg.cpp", "app/CommandLine.h", False),
    ("operations", "operations/DeviceOperations.cpp", "targets/WriteSafety.h", True),
    ("operations", "operations/DeviceOperations.cpp", "device/KxFun.h", False),
    ("operations", "operations/DeviceOperations.cpp", "ui/MainDialogModel.h", False),
    ("core", "core/IniFile.cpp", "platform/Files.h", True),
    ("core", "core/IniFile.cpp", "targets/TargetTable.h", False),
    ("core", "core/IniFile.cpp", "production/SerialScheme.h", False),
    ("production", "production/Backups.cpp", "core/IniFile.h", True),
    ("production", "production/Backups.cpp", "targets/TargetTable.h", False),
    ("line", "line/LineSettings.cpp", "production/SerialScheme.h", True),
    ("line", "line/LineSettings.cpp", "targets/TargetTable.h", False),
    ("line", "line/LineSettings.cpp", "device/KxFun.h", False),
    ("line", "line/LineSettings.cpp", "operations/ProgramUnit.h", False),
    ("operations", "operations/ProgramUnit.cpp", "line/LineSettings.h", True),
    ("production", "production/Backups.cpp", "line/LineSettings.h", False),
    ("targets", "targets/Production.cpp", "device/KxFun.h", True),
    ("targets", "targets/Production.cpp", "operations/KxThread.h", False),
    ("device", "device/KxFun.cpp", "targets/TargetTable.h", False),
    ("app", "app/CommandLine.cpp", "targets/TargetObject.h", True),
    ("app", "app/CommandLine.cpp", "device/KxFun.h", False),
    ("platform", "platform/Paths.cpp", "core/IniFile.h", False),
]


def flags_of(commands, source):
    for entry in commands:
        if entry["file"].replace("\\", "/").endswith("/" + source):
            words = shlex.split(entry["command"])
            kept = []
            skip = False
            for word in words[1:]:
                if skip:
                    skip = False
                    continue
                if word in ("-o", "-c", "-MF", "-MT"):
                    skip = True
                    continue
                if word in ("-MD", "-MMD") or word == entry["file"]:
                    continue
                kept.append(word)
            return words[0], kept, entry["directory"]
    raise SystemExit(f"{source} is not in compile_commands.json")


def main():
    build = Path(sys.argv[1])
    root = Path(sys.argv[2])
    commands = json.loads((build / "compile_commands.json").read_text())
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for layer, model, header, compiles in PROBES:
            if not (root / header).is_file():
                raise SystemExit(f"{header} does not exist: the probe would prove nothing")
            compiler, flags, directory = flags_of(commands, model)
            probe = Path(scratch) / f"{layer}_probe.cpp"
            probe.write_text(f'#include "{header}"\n')
            run = subprocess.run([compiler, *flags, "-fsyntax-only", str(probe)], cwd=directory,
                                 capture_output=True, text=True)
            if compiles and run.returncode != 0:
                print(f"FAIL {layer}/ cannot include {header}:\n{run.stderr}")
                failures += 1
            elif not compiles and run.returncode == 0:
                print(f"FAIL {layer}/ compiles with {header}, which it may not include")
                failures += 1
            elif not compiles and "No such file" not in run.stderr:
                print(f"FAIL {layer}/ with {header} fails for another reason:\n{run.stderr}")
                failures += 1
            else:
                print(f"ok   {layer}/ {'includes' if compiles else 'cannot include'} {header}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
