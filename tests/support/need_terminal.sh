# Sourced by the test scripts that run a tool on a terminal through script(1):
# ends the test at once, saying what is missing and how to get it, when no
# pseudo-terminal can be had, as in a chroot or a container whose /dev lacks
# /dev/pts.
if command -v script > /dev/null && ! script -qec true /dev/null < /dev/null > /dev/null 2>&1; then
  echo "FAILED: script(1) cannot open a pseudo-terminal, and the tests on a terminal need one." >&2
  pts=$(stat -f -c %T /dev/pts 2> /dev/null || echo "no such folder")
  if [ "$pts" != devpts ]; then
    echo "/dev/pts is not mounted here ($pts). Mount it (as root) with \`mount -t devpts devpts /dev/pts\`," \
      "or, for a chroot, bind the host's into it with \`mount --bind /dev/pts CHROOT/dev/pts\`." >&2
  fi
  exit 1
fi
