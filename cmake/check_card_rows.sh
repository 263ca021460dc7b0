#!/usr/bin/env bash
# $1: the source tree; $2 (optional): a file of sources still to be named, one path a line.
# Exits 1 and lists, in every card source, each card row whose parameter index is a bare number,
# each bare number a case of a card's parameter switch holds (a case inside a function whose name
# holds "Parameter"), each parameter a call or a loop reaches through a bare number, and each bare
# control kind or caption look: a number given as the kind or the look of a placed control,
# compared with a kind or look, or a kind or look kept as a plain integer; and each layered row
# (a parameter row with columns of its own) that fills its columns in order, not by name, each
# plain parameter or control row that fills its columns in order, each run of roles whose first role is a
# bare number and each range of parameters a card resets whose ends are; and in the sources of
# the FX rack's role table each role or kind that is a bare number: a role row's role or kind, a
# target's role, a modulation destination's role, a list of roles, a case of a switch over roles;
# and in the sources that place the FX rack's controls each role that is a bare number: a placed
# row's role, a placing call's role, a role constant or run start, a range of roles, a role looked up.
# A listed source that holds none fails too, so the list only shrinks.
set -u
root=$1
todo=${2:-/dev/null}
# The card families and the sampler's cards, and wherever else a card's controls are placed.
files=$( (cd "$root" && find src/cards src/sampler -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null
    cd "$root" && grep -rlE --include='*.cpp' --include='*.h' 'SetParamControl\(|ControlRow|ParamRow' src 2>/dev/null |
        grep -vE '^src/plugins/(param_info|control_rows)\.(cpp|h)$|/ui/') | sort -u)
# The FX rack's role table and the sources that read it.
roles=$(cd "$root" && grep -rlE --include='*.cpp' --include='*.h' 'ModDestinationTable\(' src 2>/dev/null | sort -u)
# The sources that place the FX rack's controls on its panels.
places=$(cd "$root" && grep -rlw --include='*.cpp' --include='*.h' 'ControlPlacement' src 2>/dev/null | sort -u)
files=$(printf '%s\n%s\n%s\n' "$files" "$roles" "$places" | sed '/^$/d' | sort -u)
[ -n "$files" ] || exit 0
cd "$root" && printf '%s\n' "$files" | xargs -d '\n' awk -v todo="$todo" -v roles="$roles" -v places="$places" '
BEGIN {
    while ((getline line < todo) > 0)
        if (line !~ /^[ \t]*(#|$)/) listed[line] = 1
    n = split(roles, r, "\n")
    for (i = 1; i <= n; ++i) rolesource[r[i]] = 1
    n = split(places, r, "\n")
    for (i = 1; i <= n; ++i) placesource[r[i]] = 1
}
function report(what, line) {
    found[FILENAME] = 1
    if (!(FILENAME in listed)) {
        printf "%s:%d: %s\n", FILENAME, line ? line : FNR, what
        bad = 1
    }
}
# The Nth top-level argument of a call text that starts after its "(".
function argument(text, n,    i, c, d, k, start) {
    d = 0; k = 1; start = 1
    for (i = 1; i <= length(text); ++i) {
        c = substr(text, i, 1)
        if (c == "(" || c == "{" || c == "[") ++d
        else if (c == ")" || c == "}" || c == "]") {
            if (d == 0) return k == n ? substr(text, start, i - start) : ""
            --d
        } else if (c == "," && d == 0) {
            if (k == n) return substr(text, start, i - start)
            ++k; start = i + 1
        }
    }
    return ""
}
function number_in(text) { return text ~ /(^|[^A-Za-z0-9_.])([1-9][0-9]*|0[0-9]+)/ }
FNR == 1 {
    depth = 0; inside = -1; call = ""; calldepth = 0; listed_loop = 0; own_next = 0; runs = 0; ranges = 0
    inroles = FILENAME in rolesource; dests = 0; rolelist = 0; inplaces = FILENAME in placesource
}
{
    code = $0
    gsub(/"([^"\\]|\\.)*"/, "\"\"", code)
    gsub(/\047([^\047\\]|\\.)\047/, "0", code)
    sub(/\/\/.*/, "", code)
    # A function whose name holds "Parameter" (or "Role", in a role source): its body is a
    # parameter or role switch.
    if (inside < 0 && (code ~ /[A-Za-z_]*Parameter[A-Za-z_]*\(/ || inroles && code ~ /[A-Za-z_]*Role[A-Za-z_]*\(/) && code !~ /;[ \t]*$/ && code !~ /^[ \t]*(if|for|while|return|switch)[ (]/)
        pending = 1
    if (code ~ /^[ \t]*\{\{?[ \t]*-?[0-9]+[ \t]*,[ \t]*("|ControlKind::)/ || code ~ /^[ \t]*\{[ \t]*-?[0-9]+[ \t]*,[ \t]*-?[0-9]+[ \t]*,[ \t]*"/)
        report("a row with a bare parameter index")
    if (inside >= 0 && code ~ /(^|[^A-Za-z_])case[ \t]+-?[0-9]+[ \t]*:/)
        report("a bare case in a parameter switch")
    # A parameter row names its columns: {.Index = ..., .Name = ..., .Kind = ParamKind::...}.
    if (code ~ /\{[ \t]*[^.{}, \t][^{},]*,[ \t]*[^{},:]*,[ \t]*ParamKind::/)
        report("a parameter row whose columns are filled in order")
    # A control row names its columns: {.Index = ..., .Kind = ControlKind::..., .Look = ...}.
    if (code ~ /\{[ \t]*[^.{}(), \t][^{}(),]*(\([^{}(),]*\))?[ \t]*,[ \t]*(cards::)?(ControlKind|Kind|CK|K)::[A-Za-z]+[ \t]*,[ \t]*((cards::)?(CaptionLook|Look)::|""[ \t]*,)/)
        report("a control row whose columns are filled in order")
    # A layered row names its columns: its parameter row and its own columns each by name.
    if (code ~ /\{\{[ \t]*[^.{} \t][^{}]*,[ \t]*ParamKind::[^{}]*\}[ \t]*,[ \t]*[^{ \t\\]/)
        report("a layered row whose parameter columns are filled in order")
    if (own_next && code !~ /^[ \t]*([{}.]|$)/)
        report("a layered row whose own columns are filled in order")
    own_next = 0
    if (code ~ /\.Hint[ \t]*=[^{}]*\}[ \t]*,[ \t]*[^{}. \t\\]/)
        report("a layered row whose own columns are filled in order")
    else if (code ~ /\.Hint[ \t]*=[^{}]*\}[ \t]*,[ \t]*$/)
        own_next = 1
    # A run of roles names its first role: {role, count, first parameter}.
    if (code ~ /(RoleRun|GroupRuns)[^;]*[{=]/ || code ~ /\{[ \t]*(zrp::)?Group::/) runs = 1
    if (runs && code ~ /\{[ \t]*-?[0-9]+[ \t]*,[ \t]*[^,{}]+,[ \t]*[^,{}]+\}/)
        report("a role run whose role is a bare number")
    if (code ~ /;[ \t]*$/) runs = 0
    # A range of parameters a card resets names its ends: {first, last} or (first, last).
    if (code ~ /([Rr]eset[A-Za-z]*\([ \t]*\{|std::pair[ \t]*\{|ParamRange)/) ranges = 1
    if (ranges && code ~ /\{[ \t]*-?[0-9]+[ \t]*,[ \t]*-?[0-9]+[ \t]*\}/)
        report("a range of parameters whose ends are bare numbers")
    if (code ~ /(^|[^A-Za-z_])[Rr]eset[A-Za-z]*\((Program,[ \t]*)?-?[0-9]+[ \t]*,[ \t]*-?[0-9]+[ \t]*\)/)
        report("a range of parameters whose ends are bare numbers")
    if (code ~ /[;)][ \t]*$/) ranges = 0
    # A role row names its role and its kind: Set(kRoleReverbTime, "Reverb Time", ParamKind::Ratio, ...).
    if (inroles && code ~ /[A-Za-z_]\([ \t]*-?[0-9]+[ \t]*,[ \t]*(""|\{|$)/)
        report("a role row whose role is a bare number")
    if (inroles && code ~ /\([^,()]+,[^,]+,[ \t]*-?[0-9]+[ \t]*,[ \t]*-?[0-9.]+[ \t]*,[ \t]*-?[0-9.]+[ \t]*,/)
        report("a role row whose kind is a bare number")
    if (inroles && code ~ /(^|[^A-Za-z0-9_])[A-Za-z_.]*(kind|Kind)[ \t]*(=|==|!=)[ \t]*-?[1-9]/)
        report("a kind that is a bare number")
    if (inroles && code ~ /(^|[^A-Za-z_])To<[^;]*>\([ \t]*-?[0-9]+/)
        report("a target whose role is a bare number")
    # A modulation destination names its role: {"RvbGain", kRoleReverbWet}.
    if (inroles && code ~ /ModDestination[^;]*[{=]/) dests = 1
    if (dests && code ~ /\{[ \t]*""[ \t]*,[ \t]*-?[0-9]+[ \t]*\}/)
        report("a modulation destination whose role is a bare number")
    # A list of roles names each one.
    if (inroles && code ~ /([Rr]oles?|[Rr]ole[ \t]*:)[ \t]*=?[ \t]*\{/) rolelist = 1
    if (rolelist && code ~ /(^|[{,])[ \t]*-?[0-9]+[ \t]*(,|\}|$)/)
        report("a list of roles that holds a bare number")
    if (code ~ /;[ \t]*$/ || code ~ /\)[ \t]*\{?[ \t]*$/) { dests = 0; rolelist = 0 }
    # A placed row names its role: {.Role = kRoleReverbMode, .Kind = C, .Label = "Type"}.
    if (inplaces && (code ~ /\{[ \t]*-?[0-9]+[ \t]*,[ \t]*(""|[A-Za-z_])/ || code ~ /\.Role[ \t]*=[ \t]*-?[0-9]/))
        report("a placed row whose role is a bare number")
    if (inplaces && (code ~ /(^|[^A-Za-z0-9_])(Add|InputVolume|Filter|FilterValues|RoleAt)\([ \t]*-?[0-9]+[ \t]*[-+*,)]/ ||
                     code ~ /(^|[^A-Za-z0-9_])Effect\([^,()]+,([^,()]+,)?[ \t]*-?[0-9]+[ \t]*[,)]/))
        report("a placed control whose role is a bare number")
    # A role constant or the start of a run of roles: kDelayUnitRole = 100, first = (k < 4 ? 156 : 176) + ...
    if (inplaces && (code ~ /(role|Role|first|First)[A-Za-z0-9_]*[ \t]*=[ \t]*\(*[ \t]*-?[0-9]+[ \t]*([-+*,;)]|$)/ ||
                     code ~ /(role|Role|first|First)[A-Za-z0-9_]*[ \t]*=[^;=]*\?[ \t]*-?[0-9]+[ \t]*:/))
        report("a role that is a bare number")
    if (inplaces && code ~ /""[ \t]*,[ \t]*-?[0-9]+[ \t]*,[ \t]*-?[0-9]+[ \t]*\}/)
        report("a range of roles whose ends are bare numbers")
    if (inplaces && code ~ /RoleParam[ \t]*\[[ \t]*-?[0-9]+[ \t]*\]/)
        report("a role looked up by a bare number")
    if (code ~ /(ControlKind|Look)[ \t]*[!=]=[ \t]*-?[0-9]/ || code ~ /[0-9][ \t]*[!=]=[ \t]*[A-Za-z_.>-]*(ControlKind|Look)([^A-Za-z_]|$)/)
        report("a control kind or look compared with a bare number")
    if (code ~ /(^|[^A-Za-z_:])(u?int(8|16|32)_t|int|short)[ \t]+([A-Za-z_]+[ \t]*(=[^,;]*)?,[ \t]*)*(ControlKind|Look)[ \t]*(=[^,;]*)?[,;)]/)
        report("a control kind or look kept as a bare integer")
    # A control row: its parameter, its kind, its caption and its place.
    if (code ~ /\{[ \t]*[A-Za-z_][A-Za-z_0-9:()]*[ \t]*,[ \t]*-?[0-9]+[ \t]*,[ \t]*""[ \t]*,[ \t]*-?[0-9]+[ \t]*,[ \t]*-?[0-9]+/)
        report("a control row whose kind is a bare number")
    # A parameter row followed by the kind (at most two digits) and caption of its control.
    if (code ~ /\}[ \t]*,[ \t]*-?[0-9][0-9]?[ \t]*,[ \t]*""[ \t]*\}/)
        report("a control row whose kind is a bare number")
    # A parameter reached through a bare number: as the first argument of a call that takes one
    # (after the program, if any), or from a list of numbers a loop hands to such a call.
    if (code ~ /(Parameter[A-Za-z]*|ParamInfo)\((Program,[ \t]*)?-?[0-9]+[ \t]*[,)]/ && code !~ /ParameterDisplay\(/)
        report("a parameter reached through a bare index")
    if (code ~ /for[ \t]*\([^:]*:[ \t]*[{][ \t]*-?[0-9][-0-9, \t]*[}][ \t]*\)/) {
        listed_loop = 2; loopline = FNR
    }
    if (listed_loop > 0) {
        if (code ~ /(Parameter[A-Za-z]*|ParamInfo)\(/) { report("a loop over bare parameter indexes", loopline); listed_loop = 0 }
        else --listed_loop
    }
    # A placed control: its kind is the second argument, its caption look the eighth.
    if (call == "" && match(code, /SetParamControl\(/)) {
        call = substr(code, RSTART + RLENGTH); calldepth = 0; callline = FNR
    } else if (call != "")
        call = call " " code
    if (call != "") {
        n = gsub(/\(/, "(", call) - gsub(/\)/, ")", call)
        if (n < 0) {
            kind = argument(call, 2); look = argument(call, 8)
            gsub(/^[ \t]+|[ \t]+$/, "", look)
            if (number_in(kind)) report("a placed control whose kind is a bare number", callline)
            if (look != "0" && number_in(look)) report("a placed control whose caption look is a bare number", callline)
            call = ""
        }
    }
    n = split(code, ch, "")
    for (i = 1; i <= n; ++i) {
        if (ch[i] == "{") {
            if (pending && inside < 0) { inside = depth; pending = 0 }
            ++depth
        } else if (ch[i] == "}") {
            --depth
            if (depth == inside) inside = -1
        }
    }
    if (code ~ /;[ \t]*$/ && inside < 0) pending = 0
}
END {
    for (f in listed)
        if (!(f in found)) { printf "%s: holds no bare number now: take it off the list\n", f; bad = 1 }
    exit bad
}'
