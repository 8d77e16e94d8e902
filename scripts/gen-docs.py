#!/usr/bin/env python3
"""Writes the manual page and the bash and zsh completions of one program.

Everything comes from the program itself: its `schema` output gives the
commands, the flags, their types, defaults and help texts; the README's
worked examples for the program become the EXAMPLES section. A changed help
text or example therefore changes the page and the completions on the next
build, and nothing is written twice.

  gen-docs.py --program build/bin/quarn-csv --version dev --readme README.md \
      --man out/quarn-csv.1.gz --bash out/quarn-csv --zsh out/_quarn-csv
"""

import argparse
import gzip
import json
import os
import re
import subprocess
import sys

# What the value of a text flag names, by flag name. The schema only says
# "string"; the completions need to know whether to offer file names.
PATH_FLAGS = {
    "dir": "dir",
    "out": "dir",
    "bundle": "dir",
    "diff": "dir",
    "bundles": "dirlist",  # comma-separated bundle directories
    "spec": "file",
    "schema": "file",
}
# Flags whose name means something else in one command.
PATH_FLAG_EXCEPTIONS = {
    ("quarn-viz", "render", "out"): "file",  # the HTML page, not a directory
}

VERSION_WORDS = ["version", "-v", "--version"]


def load_schema(program):
    out = subprocess.run([program, "schema"], check=True, capture_output=True,
                         env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    return json.loads(out.stdout)


def value_kind(name, command, flag):
    """'dir', 'dirlist', 'file', 'value' (a value without completion) or
    None (a boolean flag, which takes no value)."""
    if flag["type"] == "bool":
        return None
    key = (name, command, flag["name"])
    if key in PATH_FLAG_EXCEPTIONS:
        return PATH_FLAG_EXCEPTIONS[key]
    if flag["type"] == "string":
        return PATH_FLAGS.get(flag["name"], "value")
    return "value"


# ---------------------------------------------------------------- roff


def roff_escape(text):
    """Backslashes and hyphen-minus signs in roff's own notation; "\\-" keeps
    an option dash from turning into a hyphen or a line-break point."""
    return text.replace("\\", "\\e").replace("-", "\\-")


def roff_text(text):
    """Escapes running text for a roff text line (not a macro argument)."""
    return roff_text_lines(roff_escape(text))


def roff_text_lines(text):
    """Strips each line and escapes a leading control character."""
    return "\n".join(roff_guard(line.strip()) for line in text.split("\n"))


def roff_guard(line):
    """A line that begins with "." or "'" would be a request."""
    return "\\&" + line if line.startswith((".", "'")) else line


def roff_literal(line):
    """Escapes one line of a no-fill example, keeping its spacing."""
    return roff_guard(roff_escape(line))


def roff_markdown(text):
    """Running text from a Markdown paragraph: `code` in bold, *words* in
    italics, everything else escaped."""
    out = []
    for i, part in enumerate(re.split(r"`([^`]*)`", text)):
        if i % 2:
            out.append("\\fB" + roff_escape(part) + "\\fR")
            continue
        pieces = re.split(r"\*([^*\s][^*]*)\*", part)
        for j, piece in enumerate(pieces):
            out.append("\\fI" + roff_escape(piece) + "\\fR" if j % 2 else roff_escape(piece))
    return roff_text_lines("".join(out))


def readme_examples(readme, name):
    """The worked examples of `name` in the README: every indented code block
    under a '### <name>…' heading that runs the program, each with the
    paragraph that follows it."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples = []
    in_section = False
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("#"):
            words = line.lstrip("#").split()
            in_section = line.startswith("### ") and bool(words) and words[0] == name
            i += 1
            continue
        if not in_section or not line.startswith("    "):
            i += 1
            continue
        block = []
        while i < len(lines) and (lines[i].startswith("    ") or
                                  (lines[i] == "" and i + 1 < len(lines) and lines[i + 1].startswith("    "))):
            block.append(lines[i][4:])
            i += 1
        while i < len(lines) and lines[i] == "":
            i += 1
        paragraph = []
        while i < len(lines) and lines[i] != "" and not lines[i].startswith(("#", "    ")):
            paragraph.append(lines[i])
            i += 1
        if any(l.split()[:1] == [name] for l in block if l.strip()):
            examples.append((block, " ".join(paragraph)))
    return examples


def synopsis_lines(name, cmd):
    words = [".B " + roff_text(name + " " + cmd["name"])]
    for flag in cmd["flags"]:
        arg = "" if flag["type"] == "bool" else flag["type"]
        if flag["required"]:
            words.append(".B \\-" + roff_text(flag["name"]))
            if arg:
                words.append(".I " + arg)
        elif arg:
            words.append(".RB [ \\-" + roff_text(flag["name"]))
            words.append(".IR " + arg + " ]")
        else:
            words.append(".RB [ \\-" + roff_text(flag["name"]) + " ]")
    return words


def flag_entry(flag):
    lines = [".TP"]
    if flag["type"] == "bool":
        lines.append(".B \\-" + roff_text(flag["name"]))
    else:
        lines.append(".BI \\-" + roff_text(flag["name"]) + ' " ' + flag["type"] + '"')
    notes = [roff_text(flag["description"])]
    env = flag.get("env")
    if flag["required"] and env:
        notes.append("Required, unless the environment variable \\fB" + roff_text(env) + "\\fR is set.")
    elif flag["required"]:
        notes.append("Required.")
    elif env:
        notes.append("Taken from the environment variable \\fB" + roff_text(env) + "\\fR when absent.")
    # A boolean flag is off unless given; only the ones on by default say so.
    if "default" in flag and not (flag["type"] == "bool" and flag["default"] == "false"):
        notes.append("Default: \\fB" + roff_text(flag["default"]) + "\\fR.")
    lines.append("\n".join(notes))
    return lines


def man_page(schema, version, examples):
    name = schema["name"]
    commands = schema["commands"]
    working = [c for c in commands if c["name"] != "schema"]
    summary = schema["description"].rstrip(".")
    out = [
        '.\\" Generated from the output of "' + name + ' schema" and the README; do not edit.',
        '.TH "' + name.upper() + '" 1 "" "quarn ' + version.replace('"', "") + '" "QUARN Manual"',
        ".nh",
        ".ad l",
        ".SH NAME",
        roff_text(name) + " \\- " + roff_text(summary[:1].lower() + summary[1:]),
        ".SH SYNOPSIS",
    ]
    for cmd in commands:
        out += synopsis_lines(name, cmd)
        out.append(".br")
    out += [".B " + roff_text(name), ".RB { version | \\-v | \\-\\-version }"]

    out += [".SH DESCRIPTION", roff_text(schema["description"]), ".PP",
            "The first argument names the command. Each command reads its own flags, "
            "written \\fB\\-name\\fR \\fIvalue\\fR, \\fB\\-\\-name\\fR \\fIvalue\\fR or "
            "\\fB\\-name=\\fR\\fIvalue\\fR; a boolean flag alone turns it on and "
            "\\fB\\-name=false\\fR turns it off. Flag parsing stops at the first "
            "argument that is not a flag, and after \\fB\\-\\-\\fR; the rest is ignored. "
            "A flag given twice keeps the last value.",
            ".PP",
            "\\fB" + roff_text(name) + "\\fR \\fIcommand\\fR \\fB\\-h\\fR prints the flags of a command.",
            "Reports and progress go to standard output; flag errors, flag help and "
            "fatal errors go to standard error."]

    out.append(".SH COMMANDS")
    for cmd in commands:
        out += [".SS " + roff_text(cmd["name"]), roff_text(cmd["description"])]
        if not cmd["flags"]:
            out += [".PP", "This command takes no flags; further arguments are ignored."]
        for flag in cmd["flags"]:
            out += flag_entry(flag)
    out += [".SS " + ", ".join(roff_text(w) for w in VERSION_WORDS),
            "Prints the version of the program."]

    gated = [c["name"] for c in working
             if any("fail" in f["description"].lower() for f in c["flags"])]
    drift = [c["name"] for c in working if c["name"] == "ingest"]
    out += [".SH EXIT STATUS", ".TP", ".B 0",
            "Success" + (" (also when \\fBingest\\fR reports drift)" if drift else "") +
            "; also after \\fB\\-h\\fR."]
    failure = ("No command or an unknown one, a required flag missing or empty, or a "
               "fatal error (reported as one line on standard error)")
    if gated:
        failure += ", or a failed gate of " + " or ".join("\\fB" + g + "\\fR" for g in gated)
    out += [".TP", ".B 1", failure + ".", ".TP", ".B 2",
            "A flag syntax or value error: an unknown flag, a missing value or a value "
            "that cannot be read."]

    envs = {}
    for cmd in working:
        for flag in cmd["flags"]:
            if flag.get("env"):
                envs.setdefault(flag["env"], {}).setdefault(flag["name"], []).append(cmd["name"])
    if envs:
        out.append(".SH ENVIRONMENT")
        for env, flags in sorted(envs.items()):
            uses = ["\\fB\\-" + roff_text(f) + "\\fR of " +
                    " and ".join("\\fB" + roff_text(c) + "\\fR" for c in cmds)
                    for f, cmds in flags.items()]
            out += [".TP", ".B " + roff_text(env),
                    "The value of " + ", ".join(uses) + " when that flag is absent or empty."]

    if examples:
        out.append(".SH EXAMPLES")
        for block, paragraph in examples:
            out += [".PP", ".RS 4", ".nf"]
            out += [roff_literal(l) for l in block]
            out += [".fi", ".RE"]
            if paragraph:
                out += [".PP", roff_markdown(paragraph)]

    others = ["quarn-csv", "quarn-mongodb", "quarn-openapi", "quarn-graphql", "quarn-lint", "quarn-viz"]
    others = [o for o in others if o != name]
    out += [".SH SEE ALSO", ",\n".join(".BR " + roff_text(o) + " (1)" for o in others)]
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- bash


def sh_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def bash_completion(schema):
    name = schema["name"]
    func = "_" + re.sub(r"[^A-Za-z0-9_]", "_", name)
    commands = [c["name"] for c in schema["commands"]] + ["version"]
    cases = []
    for cmd in schema["commands"]:
        flags = " ".join("-" + f["name"] for f in cmd["flags"])
        kinds = {}
        for f in cmd["flags"]:
            kind = value_kind(name, cmd["name"], f)
            if kind:
                kinds.setdefault(kind, []).append(f["name"])
        case = ["        %s)" % cmd["name"], "            flags=%s" % sh_quote(flags)]
        if kinds:
            case.append('            case $flag in')
            for kind, names in kinds.items():
                case.append("                %s) kind=%s ;;" % ("|".join(names), kind))
            case.append("            esac")
        case.append("            ;;")
        cases += case
    return """# bash completion for %(name)s, generated from "%(name)s schema".

%(func)s()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev= flag= flags= kind=
    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    if (( COMP_CWORD <= 1 )); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '-v --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W %(commands)s -- "$cur"))
        fi
        return 0
    fi
    # "-flag=value" arrives as "-flag" "=" "value" when "=" breaks words.
    if [[ $cur == = ]]; then
        flag=$prev cur=
    elif [[ $prev == = ]] && (( COMP_CWORD > 2 )); then
        flag=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $cur == -*=* ]]; then
        flag=${cur%%%%=*} cur=${cur#*=}
    elif [[ $prev == -* ]]; then
        flag=$prev
    fi
    flag=${flag#-} flag=${flag#-}
    case ${COMP_WORDS[1]} in
%(cases)s
        *) return 0 ;;
    esac
    case $kind in
        dir)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
        file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        dirlist)
            local head=
            [[ $cur == *,* ]] && head=${cur%%,*},
            compopt -o nospace 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -S / -P "$head" -- "${cur##*,}") ;;
        value) ;;
        *) COMPREPLY=($(compgen -W "$flags" -- "$cur")) ;;
    esac
    return 0
}
complete -F %(func)s %(name)s
""" % {"name": name, "func": func, "commands": sh_quote(" ".join(commands)),
       "cases": "\n".join(cases)}


# ---------------------------------------------------------------- zsh


def zsh_spec_text(text):
    for c in "\\[]:":
        text = text.replace(c, "\\" + c)
    return text


ZSH_ACTIONS = {
    "dir": ":directory:_files -/",
    "dirlist": ":bundle directories:_sequence _files -/",
    "file": ":file:_files",
}


def zsh_completion(schema):
    name = schema["name"]
    func = "_" + name
    items = ["    %s" % sh_quote(c["name"] + ":" + c["description"]) for c in schema["commands"]]
    items.append("    %s" % sh_quote("version:Print the version of the program."))
    cases = []
    for cmd in schema["commands"]:
        specs = []
        for f in cmd["flags"]:
            kind = value_kind(name, cmd["name"], f)
            desc = "[" + zsh_spec_text(f["description"]) + "]"
            if kind is None:
                specs.append("-" + f["name"] + desc)
            else:
                action = ZSH_ACTIONS.get(kind, ":" + f["type"] + " value: ")
                specs.append("-" + f["name"] + "=" + desc + action)
        body = " \\\n        ".join(sh_quote(s) for s in specs)
        cases.append("    %s)\n      _arguments %s%s ;;" % (
            cmd["name"], "\\\n        " if specs else "", body if specs else "'*: :'"))
    return """#compdef %(name)s
# zsh completion for %(name)s, generated from "%(name)s schema".

%(func)s() {
  local -a commands
  commands=(
%(items)s
  )
  if (( CURRENT == 2 )); then
    _describe -t commands '%(name)s command' commands
    return
  fi
  local cmd=${words[2]}
  shift words
  (( CURRENT-- ))
  case $cmd in
%(cases)s
  esac
}

%(func)s "$@"
""" % {"name": name, "func": func, "items": "\n".join(items), "cases": "\n".join(cases)}


def write(path, text):
    """Writes text to path; a path ending in ".gz" gets it compressed the way
    Debian ships manual pages (gzip -9n: best compression, no name or time,
    so that the same text gives the same bytes)."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    data = text.encode("utf-8")
    if path.endswith(".gz"):
        data = gzip.compress(data, compresslevel=9, mtime=0)
    with open(path, "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", required=True, help="the built program")
    ap.add_argument("--version", required=True)
    ap.add_argument("--readme", required=True)
    ap.add_argument("--man", required=True, help="the page; compressed when it ends in .gz")
    ap.add_argument("--bash", required=True)
    ap.add_argument("--zsh", required=True)
    args = ap.parse_args()
    schema = load_schema(args.program)
    write(args.man, man_page(schema, args.version, readme_examples(args.readme, schema["name"])))
    write(args.bash, bash_completion(schema))
    write(args.zsh, zsh_completion(schema))


if __name__ == "__main__":
    sys.exit(main())
