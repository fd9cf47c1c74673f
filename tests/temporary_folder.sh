#!/bin/sh
# The temporary folder of this build's tests (TMPDIR of every test program, see test_main):
#   temporary_folder.sh start FOLDER   removes what an earlier run left in FOLDER-<uid>
#   temporary_folder.sh end FOLDER     removes FOLDER-<uid>, and fails naming what the tests
#                                      left there
# A folder of that name that is not this user's is left alone (the tests then use /tmp).
what=$1
folder=$2-$(id -u)
if [ ! -d "$folder" ] || [ -L "$folder" ] || [ "$(stat -c %u "$folder")" != "$(id -u)" ]; then
    exit 0
fi
left=$(cd "$folder" && find . -mindepth 1 -maxdepth 2 | sort)
# A test may have taken the right to write or enter from a folder of its own.
chmod -R u+rwX "$folder" 2>/dev/null
rm -rf "$folder"
if [ -e "$folder" ]; then
    echo "could not remove all of $folder:" >&2
    find "$folder" -mindepth 1 ! -user "$(id -u)" >&2
    exit 1
fi
if [ "$what" = end ] && [ -n "$left" ]; then
    echo "the tests left in $folder (now removed):" >&2
    echo "$left" >&2
    exit 1
fi
exit 0
