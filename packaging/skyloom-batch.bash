# bash completion for skyloom-batch: its options, the two qualities after --quality, folders after
# -o and --work-folder, BTG files after --show, and files everywhere else.
_skyloom_batch() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  case $prev in
    -p | -j | --timeout | --prepare | --look | --fov | --size)
      return
      ;;
    --quality)
      mapfile -t COMPREPLY < <(compgen -W 'standard best' -- "$cur")
      return
      ;;
    -o | --work-folder)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --show)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[bB][tT][gG]' -- "$cur")
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '-p --quality --timeout --redraw --render --errors -o -j
      --show --work-folder --game-view --look --fov --size --panorama --prepare --save-prepared --verbose -h --help --version' -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _skyloom_batch skyloom-batch
