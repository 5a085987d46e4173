<?php
// kurz resolver, part two: builds the cache that index.php reads, and finds a link without it
// (the table changed, is missing or does not parse, or the folder cannot be written). Only
// index.php loads this file; run by itself it does nothing.
//
// The cache: config.php.cache/ holds
//   g-<hex>/<n>.php  the shards of the table whose key hashes to <hex>: after
//                    KURZ_SHARD_HEAD one line "code<TAB>link" per entry, in table order;
//   g-<hex>-<hash>/  the same for a table that was young when it was read (see
//                    kurz_table_is_young), named by the table's content as well: a rewrite
//                    within the same second may keep size, time and inode, so such a cache is
//                    found only through the content it was built from. index.php's click path
//                    never reads it; once the table is older and unchanged, it is renamed to
//                    the plain name (kurz_cache_take_over);
//   current          key, generation and shard bits of the newest cache that was built, which
//                    keeps serving while the table is missing or does not parse;
//   lock             taken (flock) by the one request that builds;
//   broken           the key of a table that did not parse (or whose build died).
// A cache is written into a temporary folder and renamed to its generation name when it is
// whole, so a request finds the cache of the table it sees whole, or not at all.

// A request that finds another one building the cache waits this long for it.
const KURZ_BUILD_WAIT_SECONDS = 10;
// A table that did not parse is tried again after this time even if it did not change.
const KURZ_BROKEN_RETRY_SECONDS = 600;
// The first line of every shard: PHP stops at it, should a shard ever be run as a script.
const KURZ_SHARD_HEAD = "<?php __halt_compiler();\n";
// One entry exactly as kurz writes it: the code between single quotes without ' or \, the
// link between double quotes without ", \ or $. Both are then literal, as PHP reads them.
const KURZ_ENTRY_LINE = '/^\$conf\[\'([^\'\\\\]*)\'\] = "([^"\\\\$]*)";$/D';

// The table cannot be read: it does not parse, or it is missing and there is no cache.
class KurzTableError extends Exception
{
}

// The cache folder cannot be written.
class KurzCacheError extends Exception
{
}

// Windows-1252 to UTF-8, for a table that kurz keeps in the Windows code page (no BOM).
function kurz_cp1252_to_utf8($text)
{
    static $high = array(
        0x80 => 0x20AC, 0x82 => 0x201A, 0x83 => 0x0192, 0x84 => 0x201E, 0x85 => 0x2026,
        0x86 => 0x2020, 0x87 => 0x2021, 0x88 => 0x02C6, 0x89 => 0x2030, 0x8A => 0x0160,
        0x8B => 0x2039, 0x8C => 0x0152, 0x8E => 0x017D, 0x91 => 0x2018, 0x92 => 0x2019,
        0x93 => 0x201C, 0x94 => 0x201D, 0x95 => 0x2022, 0x96 => 0x2013, 0x97 => 0x2014,
        0x98 => 0x02DC, 0x99 => 0x2122, 0x9A => 0x0161, 0x9B => 0x203A, 0x9C => 0x0153,
        0x9E => 0x017E, 0x9F => 0x0178,
    );
    $out = '';
    $length = strlen($text);
    for ($i = 0; $i < $length; $i++) {
        $byte = ord($text[$i]);
        $point = isset($high[$byte]) ? $high[$byte] : $byte;
        if ($point < 0x80) {
            $out .= chr($point);
        } elseif ($point < 0x800) {
            $out .= chr(0xC0 | ($point >> 6)) . chr(0x80 | ($point & 0x3F));
        } else {
            $out .= chr(0xE0 | ($point >> 12)) . chr(0x80 | (($point >> 6) & 0x3F))
                . chr(0x80 | ($point & 0x3F));
        }
    }
    return $out;
}

// The whole table as PHP reads it. Whatever it prints (a byte-order mark, line breaks) is
// thrown away.
function kurz_read_table()
{
    $conf = array();
    if (function_exists('opcache_invalidate')) {
        // OPcache looks at the file's time only every few seconds: a table uploaded a moment
        // ago must not be answered from its older compiled form.
        @opcache_invalidate(kurz_table_path());
    }
    ob_start();
    try {
        $included = @include kurz_table_path();
    } catch (Throwable $error) {
        ob_end_clean();
        throw new KurzTableError('config.php does not parse: ' . $error->getMessage());
    }
    ob_end_clean();
    if ($included === false || !is_array($conf)) {
        throw new KurzTableError('config.php cannot be read');
    }
    return $conf;
}

// The link of code by the whole table, or null.
function kurz_find_in_table($code)
{
    $conf = kurz_read_table();
    return array_key_exists($code, $conf) ? $conf[$code] : null;
}

// The newest cache that was built, or null when there is none. (Caches built before the
// content-named ones hold only the key.)
function kurz_cache_current()
{
    $lines = explode("\n", trim((string) @file_get_contents(kurz_cache_path('current'))));
    if (count($lines) === 3 && preg_match('/^g-[0-9a-f]{16}(-[0-9a-f]{16})?$/D', $lines[1])) {
        return array('key' => $lines[0], 'generation' => $lines[1], 'bits' => (int) $lines[2]);
    }
    $key = explode('-', $lines[0]);
    if (count($lines) !== 1 || count($key) !== 3) {
        return null;
    }
    return kurz_cache_for(array('mtime' => $key[0], 'size' => (int) $key[1], 'ino' => $key[2]));
}

// The cache of the table with this stat, and for a young table with this content hash.
function kurz_cache_for_content($stat, $hash)
{
    $cache = kurz_cache_for($stat);
    $cache['stat'] = $cache['key'];
    if ($hash !== null) {
        $cache['key'] .= '-' . $hash;
        $cache['generation'] .= '-' . $hash;
    }
    return $cache;
}

// The content hash of an open file (16 hex digits of XXH128 where PHP has it, 8.1 and newer,
// else of MD5: a change check, not a seal); the file is read from the start and left there.
function kurz_stream_hash($handle)
{
    static $algorithm = null;
    if ($algorithm === null) {
        $algorithm = in_array('xxh128', hash_algos(), true) ? 'xxh128' : 'md5';
    }
    rewind($handle);
    $context = hash_init($algorithm);
    hash_update_stream($context, $handle);
    rewind($handle);
    return substr(hash_final($context), 0, 16);
}

// The cache that belongs to the table as it is now: by its stat, and while it is young by its
// content too. null when the table cannot be read.
function kurz_cache_wanted($stat)
{
    return kurz_table_is_young($stat)
        ? kurz_cache_by_content() : kurz_cache_for_content($stat, null);
}

// The cache named by the table's stat and content, as it is now; null when it cannot be read.
function kurz_cache_by_content()
{
    $table = @fopen(kurz_table_path(), 'rb');
    if ($table === false) {
        return null;
    }
    $cache = kurz_cache_for_content(fstat($table), kurz_stream_hash($table));
    fclose($table);
    return $cache;
}

// Writes the shards of one cache. Each shard file is written once: the entries first go, in
// table order, into a few partition files (by the top bits of the shard number), then each
// partition is split into its shards in memory. So a table of a million entries takes a few
// thousand appends and one write per shard, and little memory.
final class KurzShardWriter
{
    const PARTITION_BITS = 6;
    // A partition's entries wait in memory up to this size before they are appended.
    const BUFFER_BYTES = 16384;

    private $folder;
    private $bits;
    private $partitionBits;
    private $buffers;
    private $written = false;

    public function __construct($folder, $bits)
    {
        if (!@mkdir($folder, 0755)) {
            throw new KurzCacheError('cannot create ' . $folder);
        }
        $this->folder = $folder;
        $this->bits = $bits;
        $this->partitionBits = min($bits, self::PARTITION_BITS);
        $this->buffers = array_fill(0, 1 << $this->partitionBits, '');
    }

    // One entry. A code or link that would break the shard's lines is left out: the resolver
    // never serves such a code, nor a link with a line break.
    public function add($code, $link)
    {
        $code = (string) $code;
        if (!is_string($link) || strpos($link, "\n") !== false || strpbrk($code, "\t\n") !== false) {
            return;
        }
        $shard = crc32($code) & ((1 << $this->bits) - 1);
        $partition = $shard >> ($this->bits - $this->partitionBits);
        $this->buffers[$partition] .= $shard . "\t" . $code . "\t" . $link . "\n";
        if (strlen($this->buffers[$partition]) >= self::BUFFER_BYTES) {
            $this->append($partition);
        }
    }

    // Forgets every entry so far (the table said "$conf = array();").
    public function clear()
    {
        foreach (array_keys($this->buffers) as $partition) {
            $this->buffers[$partition] = '';
            if ($this->written) {
                $this->write($this->partitionPath($partition), '', 0);
            }
        }
    }

    // Writes every shard file.
    public function finish()
    {
        $perPartition = 1 << ($this->bits - $this->partitionBits);
        foreach (array_keys($this->buffers) as $partition) {
            $this->append($partition);
            $path = $this->partitionPath($partition);
            $lines = explode("\n", (string) @file_get_contents($path));
            @unlink($path);
            $shards = array_fill(0, $perPartition, KURZ_SHARD_HEAD);
            foreach ($lines as $line) {
                $tab = strpos($line, "\t");
                if ($tab !== false) {
                    // The line starts with its shard number.
                    $shards[((int) $line) & ($perPartition - 1)] .= substr($line, $tab + 1) . "\n";
                }
            }
            $first = $partition * $perPartition;
            foreach ($shards as $index => $text) {
                $this->write($this->folder . '/' . dechex($first + $index) . '.php', $text, 0);
            }
        }
    }

    private function append($partition)
    {
        $this->write($this->partitionPath($partition), $this->buffers[$partition], FILE_APPEND);
        $this->buffers[$partition] = '';
        $this->written = true;
    }

    private function partitionPath($partition)
    {
        return $this->folder . '/p' . $partition . '.tmp';
    }

    private function write($path, $text, $flags)
    {
        if (@file_put_contents($path, $text, $flags) !== strlen($text)) {
            throw new KurzCacheError('cannot write ' . $path);
        }
    }
}

// Reads a table written in kurz's own form line by line into the writer: "<?php", entry
// lines, blank lines, "$conf = array();" and the closing tag. Returns false at the first line
// of any other form (a hand edit), which only PHP itself can read correctly.
function kurz_scan_table($table, $writer)
{
    $line = (string) fgets($table);
    if (strncmp($line, "\xEF\xBB\xBF", 3) === 0) {
        $line = substr($line, 3);
    }
    if (rtrim($line) !== '<?php') {
        return false;
    }
    $closed = false;
    while (($line = fgets($table)) !== false) {
        $line = rtrim($line, "\r\n");
        if (!$closed && preg_match(KURZ_ENTRY_LINE, $line, $entry)) {
            $writer->add($entry[1], $entry[2]);
            continue;
        }
        $bare = trim($line);
        if ($bare === '') {
            continue;
        }
        if ($closed) {
            return false;
        }
        if ($bare === '$conf = array();' || $bare === '$conf = [];') {
            $writer->clear();
        } elseif ($bare === '?>') {
            $closed = true;
        } else {
            return false;
        }
    }
    return true;
}

// Builds the cache of the table as it is now into a temporary folder and renames that to its
// generation name. Returns the cache (array(key, generation, bits)). Throws KurzTableError when
// the table does not parse, KurzCacheError when the cache cannot be written.
function kurz_cache_build()
{
    $table = @fopen(kurz_table_path(), 'rb');
    if ($table === false) {
        throw new KurzTableError('config.php cannot be opened');
    }
    $stat = fstat($table);
    $hash = kurz_table_is_young($stat) ? kurz_stream_hash($table) : null;
    $cache = kurz_cache_for_content($stat, $hash);
    $folder = kurz_cache_path('new-' . bin2hex(random_bytes(8)) . '.tmp');
    $writer = new KurzShardWriter($folder, $cache['bits']);
    $scanned = kurz_scan_table($table, $writer);
    if (!$scanned) {
        $writer->clear();
        foreach (kurz_read_table() as $code => $link) {
            $writer->add($code, $link);
        }
    }
    // A young table written in place while it was read: the entries may be of neither version.
    $changed = $hash !== null && kurz_stream_hash($table) !== $hash;
    fclose($table);
    if ($hash !== null && !$scanned && !$changed) {
        // The whole table was read by its name: it must still be the content hashed.
        $again = kurz_cache_by_content();
        $changed = $again === null || $again['generation'] !== $cache['generation'];
    }
    if ($changed) {
        kurz_remove($folder);
        throw new KurzCacheError('config.php changed while the cache was built');
    }
    $writer->finish();
    if (!@rename($folder, kurz_cache_path($cache['generation']))) {
        throw new KurzCacheError('cannot rename ' . $folder);
    }
    return $cache;
}

// Once the table is no longer young, its cache built while it was young becomes its plain cache
// when the table still has the content that cache was built from: renamed, not built again.
// Returns the cache, or null when there is none to take over.
function kurz_cache_take_over($wanted)
{
    $pattern = '/^' . preg_quote($wanted['generation'] . '-', '/') . '/';
    if (!preg_grep($pattern, (array) @scandir(kurz_cache_path('')))) {
        return null;
    }
    $table = @fopen(kurz_table_path(), 'rb');
    if ($table === false) {
        return null;
    }
    $stat = fstat($table);
    $hash = kurz_stat_key($stat) === $wanted['key'] && !kurz_table_is_young($stat)
        ? kurz_stream_hash($table) : null;
    fclose($table);
    $young = $hash === null ? '' : kurz_cache_path($wanted['generation'] . '-' . $hash);
    $plain = kurz_cache_path($wanted['generation']);
    if ($young === '' || !is_dir($young) || !@rename($young, $plain)) {
        return null;
    }
    return $wanted;
}

// Writes a small file of the cache folder whole or not at all.
function kurz_cache_put($name, $text)
{
    $temporary = kurz_cache_path($name . '-' . bin2hex(random_bytes(4)) . '.tmp');
    if (@file_put_contents($temporary, $text) !== strlen($text)
        || !@rename($temporary, kurz_cache_path($name))) {
        @unlink($temporary);
        throw new KurzCacheError('cannot write ' . $name);
    }
}

// Removes a file, or a folder with the files in it.
function kurz_remove($path)
{
    if (is_dir($path)) {
        foreach ((array) @scandir($path) as $name) {
            if ($name !== '.' && $name !== '..') {
                @unlink($path . '/' . $name);
            }
        }
        @rmdir($path);
    } else {
        @unlink($path);
    }
}

// Removes every generation but the one to keep, and whatever a build left half-written.
function kurz_cache_tidy($keep)
{
    foreach ((array) @scandir(kurz_cache_path('')) as $name) {
        if ((strncmp($name, 'g-', 2) === 0 && $name !== $keep) || substr($name, -4) === '.tmp') {
            kurz_remove(kurz_cache_path($name));
        }
    }
}

// Whether the table with this key failed to parse a short while ago.
function kurz_marked_broken($key)
{
    $path = kurz_cache_path('broken');
    return @file_get_contents($path) === $key
        && @filemtime($path) > time() - KURZ_BROKEN_RETRY_SECONDS;
}

// Builds the cache wanted (see kurz_cache_for); the caller holds the lock. Returns 'ready'
// (look again), 'broken' (the table does not parse: the newest cache keeps serving) or
// 'unusable' (the cache cannot be written: read the whole table).
function kurz_cache_build_locked($wanted)
{
    if (is_dir(kurz_cache_path($wanted['generation']))) {
        return 'ready';
    }
    if (kurz_marked_broken($wanted['key'])) {
        return 'broken';
    }
    $current = kurz_cache_current();
    $keep = $current === null ? '' : $current['generation'];
    ignore_user_abort(true);
    try {
        // Marked before the build: a build that dies (time or memory limit) is not retried by
        // every following request.
        kurz_cache_put('broken', $wanted['key']);
        $built = kurz_cache_take_over($wanted);
        $taken = $built !== null;
        if (!$taken) {
            $built = kurz_cache_build();
        }
        kurz_cache_put('current', $built['key'] . "\n" . $built['generation'] . "\n"
            . $built['bits'] . "\n");
        @unlink(kurz_cache_path('broken'));
        kurz_cache_tidy($built['generation']);
        error_log('kurz: cache ' . ($taken ? 'of the young table kept for' : 'built from')
            . ' config.php (' . $built['key'] . ')');
        return 'ready';
    } catch (KurzTableError $error) {
        error_log('kurz: ' . $error->getMessage() . '; the cache built before keeps serving');
        kurz_cache_tidy($keep);
        return 'broken';
    } catch (KurzCacheError $error) {
        @unlink(kurz_cache_path('broken'));
        kurz_cache_tidy($keep);
        return 'unusable';
    }
}

// The lock file of the cache, created with the folder, or null when they cannot be written.
function kurz_cache_lock()
{
    $folder = __DIR__ . '/' . KURZ_CACHE;
    if (!is_dir($folder) && !@mkdir($folder, 0755) && !is_dir($folder)) {
        return null;
    }
    $lock = @fopen($folder . '/lock', 'c');
    return $lock === false ? null : $lock;
}

// Waits until the request that builds the cache lets go of the lock: 'ready', or 'unusable'
// when it takes too long.
function kurz_wait_for_build($lock)
{
    $deadline = microtime(true) + KURZ_BUILD_WAIT_SECONDS;
    while (microtime(true) < $deadline) {
        usleep(20000);
        if (flock($lock, LOCK_SH | LOCK_NB)) {
            flock($lock, LOCK_UN);
            return 'ready';
        }
    }
    return 'unusable';
}

// Builds the cache wanted, or waits while another request builds one. Returns what
// kurz_cache_build_locked() returns.
function kurz_cache_update($wanted)
{
    $lock = kurz_cache_lock();
    if ($lock === null) {
        return 'unusable';
    }
    $busy = 0;
    if (flock($lock, LOCK_EX | LOCK_NB, $busy)) {
        $state = kurz_cache_build_locked($wanted);
        flock($lock, LOCK_UN);
    } else {
        // No lock at all on this file system: no cache either.
        $state = $busy ? kurz_wait_for_build($lock) : 'unusable';
    }
    fclose($lock);
    return $state;
}

// The link of code, null when the code is not there: by the cache of the table as it is now,
// built first when the table changed; by the newest cache while the table is missing for a
// moment (a new one moves in) or does not parse; by the whole table when no cache can be kept.
function kurz_lookup($code)
{
    $wanted = null;
    for ($round = 0; $round < 3; $round++) {
        $stat = @stat(kurz_table_path());
        if ($stat === false) {
            $wanted = null;
        } elseif ($wanted === null || $wanted['stat'] !== kurz_stat_key($stat)) {
            // A young table is hashed once per request while its stat stays.
            $wanted = kurz_cache_wanted($stat);
        }
        if ($wanted !== null) {
            $link = kurz_cache_find($wanted, $code);
            if ($link !== false) {
                return $link;
            }
            $state = kurz_cache_update($wanted);
            if ($state === 'ready') {
                continue;
            }
            if ($state === 'unusable') {
                break;
            }
        }
        $current = kurz_cache_current();
        if ($current === null) {
            throw new KurzTableError('config.php is missing or does not parse, and there is no cache');
        }
        $link = kurz_cache_find($current, $code);
        if ($link !== false) {
            return $link;
        }
    }
    return kurz_find_in_table($code);
}
