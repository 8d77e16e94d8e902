# zsh -f zsh_complete.zsh <fpath-dir> <words...>: the matches an interactive
# zsh finds for the command line <words> followed by TAB, one per line.
# An interactive shell on a pseudo-terminal runs the real completion system;
# a compadd wrapper prints every match the completion functions add, between
# two NUL marker lines.
zmodload zsh/zpty || exit 2
[[ -d $1 ]] || exit 2
init=$(mktemp) || exit 2
trap 'rm -f $init' EXIT
cat > $init <<'INIT'
PROMPT=
autoload -Uz compinit && compinit -u -D
bindkey '^I' complete-word
bindkey '^M' undefined
bindkey '^J' undefined
__mark() { print -rn -- $'\0'; print -r -- '' }
compprefuncs=(__mark)
comppostfuncs=(__mark exit)
zstyle ':completion:*' list-grouped false
zstyle ':completion:*' insert-tab false
compadd() {
  # Calls that only compute matches into a parameter are not offers.
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a __hits
  builtin compadd -A __hits "$@"
  local h
  for h in $__hits; do print -r -- "$h"; done
  builtin compadd "$@"
}
print ok
INIT
zpty z zsh -f -i
zpty -w z "fpath=(${(q)1} \$fpath); source ${(q)init}"
ready=0
repeat 20; do
  zpty -r z line || break
  if [[ $line == ok* ]]; then ready=1; break; fi
done
(( ready )) || { print -u2 "zsh did not start"; exit 2 }
shift
zpty -w -n z "$*"$'\t'
integer marks=0
while zpty -r z line; do
  if [[ $line == *$'\0'* ]]; then
    (( marks++ )) && break || continue
  fi
  (( marks )) && print -r -- ${${line%$'\n'}%$'\r'}
done
zpty -d z
(( marks == 2 ))
