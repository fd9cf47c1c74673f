/* An ALSA control plug-in for tests: a mixer with a "Master" playback volume (0..100) and
 * switch, kept in the file "level" of its state folder ("VOLUME SWITCH"), which a test may
 * change as another program would. Like a sound server's plug-in whose server's answer fails,
 * it aborts the process it runs in as soon as the file "abort" exists in that folder. Each
 * open adds a line to the file "opens" there, so that a test can count them.
 *
 *   ctl_type.aborting { lib "/path/to/libasound_module_ctl_aborting.so" }
 *   ctl.!default { type aborting state "/path/to/folder" }
 */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

/* Each value callback first checks the abort flag, then rereads the level file, so nothing is
   cached but shown. readEvent compares shown against the file to report one changed element per
   call. Writes go through a temporary file that is renamed over the level file. The open entry
   point parses the configuration, appends to the opens file and checks the abort flag before it
   fills in the handle and its callbacks. The element keys serve both as indexes into shown and as
   offsets in elemList. */
enum { kVolume, kSwitch, kElements };

typedef struct {
    snd_ctl_ext_t ext;
    char level[PATH_MAX];
    char abortFlag[PATH_MAX];
    /* Set to -1 at open, so that the first readEvent reports both elements. readInteger and
       writeInteger update it too, so a value the caller has just read or written comes back as no
       event. */
    long shown[kElements]; /* the values last told of */
} Aborting;

static void abortWhenAsked(const Aborting* a) {
    if (access(a->abortFlag, F_OK) == 0)
        abort();
}

/* A missing file gives volume 50 and switch on. A file holding only "30" makes fscanf return 1
   after storing 30, so both values are reset to the defaults again, not left half read. */
static void readLevel(const Aborting* a, long values[kElements]) {
    values[kVolume] = 50;
    values[kSwitch] = 1;
    FILE* f = fopen(a->level, "r");
    if (!f)
        return;
    if (fscanf(f, "%ld %ld", &values[kVolume], &values[kSwitch]) != 2) {
        values[kVolume] = 50;
        values[kSwitch] = 1;
    }
    fclose(f);
}

static void writeLevel(const Aborting* a, const long values[kElements]) {
    char temporary[PATH_MAX + 8];
    /* The eight extra bytes hold the ".new" suffix. The rename swaps the whole file at once, so a
       reader sees either the old pair or the new one. */
    snprintf(temporary, sizeof temporary, "%s.new", a->level);
    FILE* f = fopen(temporary, "w");
    if (!f)
        return;
    fprintf(f, "%ld %ld\n", values[kVolume], values[kSwitch]);
    fclose(f);
    rename(temporary, a->level);
}

static void closeCtl(snd_ctl_ext_t* ext) {
    Aborting* a = ext->private_data;
    /* The eventfd made at open is closed here, then the state itself is freed. */
    close(ext->poll_fd);
    free(a);
}

static int elemCount(snd_ctl_ext_t* ext) {
    (void)ext;
    return kElements;
}

static int elemList(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id) {
    (void)ext;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    /* Any offset but kVolume names the switch, since only offsets 0 and 1 are asked for. */
    snd_ctl_elem_id_set_name(id, offset == kVolume ? "Master Playback Volume"
                                                   : "Master Playback Switch");
    return 0;
}

static snd_ctl_ext_key_t findElem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id) {
    (void)ext;
    const char* name = snd_ctl_elem_id_get_name(id);
    if (strcmp(name, "Master Playback Volume") == 0)
        return kVolume;
    if (strcmp(name, "Master Playback Switch") == 0)
        return kSwitch;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int getAttribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* acc,
                        unsigned int* count) {
    (void)ext;
    *type = key == kVolume ? SND_CTL_ELEM_TYPE_INTEGER : SND_CTL_ELEM_TYPE_BOOLEAN;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = 1;
    return 0;
}

static int getIntegerInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* low, long* high,
                          long* step) {
    (void)ext;
    *low = 0;
    *high = key == kVolume ? 100 : 1;
    *step = 1;
    return 0;
}

static int readInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    Aborting* a = ext->private_data;
    abortWhenAsked(a);
    long values[kElements];
    readLevel(a, values);
    a->shown[key] = values[key];
    *value = values[key];
    return 0;
}

static int writeInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    Aborting* a = ext->private_data;
    abortWhenAsked(a);
    long values[kElements];
    readLevel(a, values);
    /* An equal value returns 0, leaving file and shown alone. A changed one is stored and returns
       1. */
    if (values[key] == *value)
        return 0;
    values[key] = *value;
    a->shown[key] = *value;
    writeLevel(a, values);
    return 1;
}

static void subscribeEvents(snd_ctl_ext_t* ext, int subscribe) {
    (void)ext;
    (void)subscribe;
}

/* Asked each time the mixer looks for news: the file's values that changed, one at a time. */
static int readEvent(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* mask) {
    Aborting* a = ext->private_data;
    abortWhenAsked(a);
    long values[kElements];
    readLevel(a, values);
    /* Only the first differing key is reported. When both changed, the volume comes now, and the
       switch comes at the next call, because shown then still differs. */
    for (unsigned int key = 0; key < kElements; ++key) {
        if (values[key] == a->shown[key])
            continue;
        a->shown[key] = values[key];
        /* Fills id with the same interface and name that the element list gives for this key. */
        elemList(ext, key, id);
        *mask = SND_CTL_EVENT_MASK_VALUE;
        return 1;
    }
    return -EAGAIN;
}

static const snd_ctl_ext_callback_t callbacks = {
    .close = closeCtl,
    .elem_count = elemCount,
    .elem_list = elemList,
    .find_elem = findElem,
    .get_attribute = getAttribute,
    .get_integer_info = getIntegerInfo,
    .read_integer = readInteger,
    .write_integer = writeInteger,
    .subscribe_events = subscribeEvents,
    .read_event = readEvent,
};

SND_CTL_PLUGIN_DEFINE_FUNC(aborting) {
    (void)root;
    const char* state = NULL;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0)
            continue;
        /* Keys that ALSA's own configuration puts in every entry are passed over. Any other key,
           or a state that is not a string, fails the open. */
        if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0)
            continue;
        if (strcmp(id, "state") == 0 && snd_config_get_string(n, &state) >= 0)
            continue;
        return -EINVAL;
    }
    if (!state)
        return -EINVAL;
    Aborting* a = calloc(1, sizeof *a);
    if (!a)
        return -ENOMEM;
    snprintf(a->level, sizeof a->level, "%s/level", state);
    snprintf(a->abortFlag, sizeof a->abortFlag, "%s/abort", state);
    char opens[PATH_MAX];
    snprintf(opens, sizeof opens, "%s/opens", state);
    /* One newline per open, appended, so a test counts the lines. If the file cannot be opened,
       the open goes on uncounted. */
    const int counter = open(opens, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (counter >= 0) {
        (void)!write(counter, "\n", 1);
        close(counter);
    }
    /* Checked after the count, so an open that aborts is still counted. */
    abortWhenAsked(a);
    a->shown[kVolume] = a->shown[kSwitch] = -1;
    a->ext.version = SND_CTL_EXT_VERSION;
    a->ext.card_idx = 0;
    strcpy(a->ext.id, "aborting");
    strcpy(a->ext.driver, "aborting");
    strcpy(a->ext.name, "Aborting test mixer");
    strcpy(a->ext.longname, "Aborting test mixer");
    strcpy(a->ext.mixername, "Aborting test mixer");
    a->ext.poll_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    a->ext.callback = &callbacks;
    a->ext.private_data = a;
    const int err = snd_ctl_ext_create(&a->ext, name, mode);
    /* Undoes the eventfd and the allocation made above before the error is passed on. */
    if (err < 0) {
        close(a->ext.poll_fd);
        free(a);
        return err;
    }
    *handlep = a->ext.handle;
    return 0;
}

SND_CTL_PLUGIN_SYMBOL(aborting)
