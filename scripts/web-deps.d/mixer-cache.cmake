# Configure-check answers for mixer built with Debian's Emscripten, recorded
# by scripts/web-deps.d/record-checks.py from a full configure; they are valid
# for the source and compiler versions that scripts/web-deps hashes.
set(HAVE_FORK "1" CACHE INTERNAL "")
set(SDL2MIXER_VORBIS-STRINGS "STB;TREMOR;VORBISFILE" CACHE INTERNAL "")
