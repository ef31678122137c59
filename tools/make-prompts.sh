#!/usr/bin/env bash
# Regenerates the panel's spoken prompts and its ringback tone into assets/sounds/.
#
# The WAV files are committed, so building or running the panel never needs this script nor
# its tools: run it only to change a prompt. It needs espeak-ng and sox:
#   sudo apt-get install -y --no-install-recommends espeak-ng sox
#
# Every prompt comes out as mono 16-bit PCM at 22050 Hz, trimmed of the synthesiser's own
# silence, normalised to a -3 dBFS peak and given 80 ms of silence at each end. The ringtone
# is synthesised instead: two North-American ringback rings (440 + 480 Hz, 2 s on, 4 s off),
# 8 s in all, peaking at -6 dBFS.
set -euo pipefail

script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
out_dir=$(cd -- "$script_dir/.." && pwd)/assets/sounds

missing=()
for tool in espeak-ng sox; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "make-prompts: missing ${missing[*]}." >&2
  echo "Install with: sudo apt-get install -y --no-install-recommends espeak-ng sox" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
mkdir -p -- "$out_dir"

# --- Voice settings ---------------------------------------------------------------------
# One voice per language. Sentences at 160 wpm, single digits a little slower so that each
# one stands alone; moderate pitch; small gap between words.
declare -A voice=([en]=en-us+m3 [fr]=fr-fr+m3)
sentence_speed=160
digit_speed=140
pitch=45
word_gap=1       # in units of 10 ms
amplitude=80     # leaves espeak-ng headroom; the level is set by normalising afterwards

rate=22050
edge=0.08        # silence kept at the start and end of each prompt, in seconds
pause=0.45       # between the two languages of a bilingual prompt, in seconds
peak=-3          # dBFS

# speak LANG SPEED TEXT OUT: the text spoken, trimmed of leading and trailing silence.
speak() {
  local lang=$1 speed=$2 text=$3 out=$4
  espeak-ng -b 1 -v "${voice[$lang]}" -s "$speed" -p "$pitch" -g "$word_gap" -a "$amplitude" \
    -w "$work/raw.wav" -- "$text"
  sox -R -V1 "$work/raw.wav" -r "$rate" -c 1 -b 16 "$out" \
    silence 1 0.01 0.1% reverse silence 1 0.01 0.1% reverse
}

sox -R -V1 -n -r "$rate" -c 1 -b 16 "$work/pause.wav" trim 0 "$pause"

# finish OUT SEGMENT...: joins the segments with a pause between them, normalises the whole
# and pads it with the edge silence.
finish() {
  local out=$1
  shift
  local parts=() first=1 seg
  for seg in "$@"; do
    [ $first -eq 1 ] || parts+=("$work/pause.wav")
    parts+=("$seg")
    first=0
  done
  sox -R -V1 "${parts[@]}" -r "$rate" -c 1 -b 16 -e signed-integer "$out" norm "$peak" pad "$edge" "$edge"
}

# --- Digits -----------------------------------------------------------------------------
en_digits=(zero one two three four five six seven eight nine)
fr_digits=(zéro un deux trois quatre cinq six sept huit neuf)
for d in 0 1 2 3 4 5 6 7 8 9; do
  speak en "$digit_speed" "${en_digits[$d]}" "$work/en-$d.seg.wav"
  finish "$out_dir/en-$d.wav" "$work/en-$d.seg.wav"
  speak fr "$digit_speed" "${fr_digits[$d]}" "$work/fr-$d.seg.wav"
  finish "$out_dir/fr-$d.wav" "$work/fr-$d.seg.wav"
done

# --- Sentences --------------------------------------------------------------------------
# name | language | words. A name given on several lines is one file holding each line in
# turn, with a short pause between them (the resident and the concierge answer in both
# languages).
prompts=$(cat <<'EOF'
en-dial    | en | Dialing.
fr-dial    | fr | Composition du numéro.
en-unlist  | en | Sorry, that number is not listed.
fr-unlist  | fr | Désolé, ce numéro n'est pas valide.
en-deny    | en | Access denied.
en-clear   | en | Cleared.
fr-clear   | fr | Annulé.
en-grant   | en | Access granted, please enter.
fr-grant   | fr | Accès autorisé, veuillez entrer.
answer     | en | Hello?
answer     | fr | Allô ?
concierge  | en | Concierge desk, how may I help you?
concierge  | fr | Conciergerie, comment puis-je vous aider ?
en-stopSS  | en | Welcome. To reach a resident, find their name in the directory and touch Call, or enter their four-digit suite code on the keypad. For the concierge, touch the concierge button.
en-nodoor  | en | The door did not open. Please call the concierge.
fr-nodoor  | fr | La porte ne s'est pas ouverte. Veuillez appeler la conciergerie.
en-busy    | en | The line is busy.
fr-busy    | fr | La ligne est occupée.
en-noans   | en | There is no answer.
fr-noans   | fr | Il n'y a pas de réponse.
en-unreach | en | The resident cannot be reached.
fr-unreach | fr | Le résident ne peut être joint.
en-callno  | en | The call could not be made. Please call the concierge.
fr-callno  | fr | L'appel n'a pas pu être fait. Veuillez appeler la conciergerie.
en-hungup  | en | The resident hung up.
fr-hungup  | fr | Le résident a raccroché.
fr-stopSS  | fr | Bienvenue. Pour joindre un résident, trouvez son nom dans le répertoire et touchez Appeler, ou composez son code de suite à quatre chiffres. Pour la conciergerie, touchez le bouton du concierge.
EOF
)

trim() {
  local s=$1
  s=${s#"${s%%[![:space:]]*}"}
  s=${s%"${s##*[![:space:]]}"}
  printf '%s' "$s"
}

declare -A segments=()
order=()
n=0
while IFS='|' read -r name lang words; do
  name=$(trim "$name")
  lang=$(trim "$lang")
  words=$(trim "$words")
  [ -n "$name" ] || continue
  n=$((n + 1))
  seg="$work/$name.$n.seg.wav"
  speak "$lang" "$sentence_speed" "$words" "$seg"
  if [ -z "${segments[$name]+set}" ]; then
    order+=("$name")
    segments[$name]=$seg
  else
    segments[$name]+=$'\n'"$seg"
  fi
done <<<"$prompts"

for name in "${order[@]}"; do
  mapfile -t parts <<<"${segments[$name]}"
  finish "$out_dir/$name.wav" "${parts[@]}"
done

# --- Ringtone ---------------------------------------------------------------------------
# One ring is 2 s of 440 Hz + 480 Hz with 10 ms fades; the file is ring, 4 s of silence, ring.
# Normalised in a second pass: sox's norm misjudges the peak when it follows synth directly.
sox -R -V1 -n -r "$rate" -c 1 -b 16 "$work/tone.wav" synth 2 sine 440 sine mix 480
sox -R -V1 "$work/tone.wav" "$work/ring.wav" norm -6 fade t 0.01 2 0.01
sox -R -V1 "$work/ring.wav" "$work/ring-gap.wav" pad 0 4
sox -R -V1 "$work/ring-gap.wav" "$work/ring.wav" -e signed-integer "$out_dir/ringtone.wav"

echo "make-prompts: wrote $(find "$out_dir" -maxdepth 1 -name '*.wav' | wc -l) files to $out_dir"
