<?php
// kurz resolver: answers a short link <base address><code> with a redirect to the link that
// config.php (the link table written by kurz) holds for that code, and with 404 otherwise.
//
// Upload this file together with kurz-cache.php, config.php and .htaccess into the folder
// that the base address names. Without mod_rewrite, use "https://example.com/k/?" as the
// base address. Needs PHP 7.0 or newer.
//
// The code is data only: it is checked against a short list of characters before anything
// else happens, it never names a file, and it is never evaluated. Only absolute http: and
// https: links and paths on this server ("/docs/a.pdf") are ever sent as a redirect, because
// the table can be edited by hand.
//
// Speed: the table is not included on every request. kurz-cache.php keeps a cache beside it,
// the folder config.php.cache, rebuilt whenever config.php changes: the entries split by a
// hash of the code into small text files (shards). A click costs one stat of config.php and
// the read of one shard, whatever the size of the table; this file holds only that path, so
// that PHP compiles little when OPcache is off.

// 302 (temporary, the default) or 301 (permanent: browsers remember it for a day).
const KURZ_REDIRECT_STATUS = 302;

// Nothing below needs changing.

// The cache folder. Its name starts with "config.php", like every other name this folder holds
// besides the two scripts, so it can never be a short code, and .htaccess keeps it from being
// served.
const KURZ_CACHE = 'config.php.cache';
// The cache aims at this many entries per shard; the shard count is a power of two.
const KURZ_ENTRIES_PER_SHARD = 256;
const KURZ_MAX_SHARD_BITS = 14;
// A table of kurz's lines takes about this many bytes per entry (for the shard count only).
const KURZ_BYTES_PER_ENTRY = 80;
// The longest Location sent, as kurz limits links (Apache with PHP-FPM fails at about 8 180).
const KURZ_MAX_LOCATION_BYTES = 8000;

// Error texts with paths belong in the server's log, never in an answer.
ini_set('display_errors', '0');

// ---------------------------------------------------------------------------------------
// Answers. Every answer is plain text in UTF-8 and asks robots not to index the short link.
// No Referrer-Policy is sent: the browser's own default stays in force, neither more nor less
// of the referring page reaches the link's site than without the short link.

function kurz_is_head()
{
    return isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'HEAD';
}

function kurz_send_headers($status, $cacheControl)
{
    http_response_code($status);
    header('Content-Type: text/plain; charset=utf-8');
    header('X-Content-Type-Options: nosniff');
    header('X-Robots-Tag: noindex');
    header('Cache-Control: ' . $cacheControl);
}

// A fixed page; it never repeats anything from the request.
function kurz_page($status, $text)
{
    kurz_send_headers($status, 'no-store');
    if (!kurz_is_head()) {
        echo $text;
    }
    exit;
}

function kurz_not_found()
{
    kurz_page(404, "404 - Diesen Kurzlink gibt es nicht.\n");
}

function kurz_server_error()
{
    kurz_page(500, "500 - Die Link-Tabelle kann gerade nicht gelesen werden.\n");
}

// A permanent redirect may be kept by browsers for a day, so a changed link reaches everybody
// within a day; a temporary one is never stored.
function kurz_redirect($location)
{
    $permanent = KURZ_REDIRECT_STATUS === 301;
    kurz_send_headers(KURZ_REDIRECT_STATUS, $permanent ? 'private, max-age=86400' : 'no-store');
    header('Location: ' . $location, true, KURZ_REDIRECT_STATUS);
    exit;
}

// ---------------------------------------------------------------------------------------
// The code.

// The raw code: the request path after the folder of this script, or the query string when
// the request names the folder or index.php itself.
function kurz_raw_code()
{
    $uri = isset($_SERVER['REQUEST_URI']) ? (string) $_SERVER['REQUEST_URI'] : '';
    $path = (string) parse_url('http://x' . $uri, PHP_URL_PATH);
    $script = isset($_SERVER['SCRIPT_NAME']) ? (string) $_SERVER['SCRIPT_NAME'] : '/index.php';
    $folder = rtrim(str_replace('\\', '/', dirname($script)), '/') . '/';
    if (strncmp($path, $folder, strlen($folder)) !== 0) {
        return '';
    }
    $rest = substr($path, strlen($folder));
    if ($rest === '' || $rest === 'index.php') {
        return isset($_SERVER['QUERY_STRING']) ? (string) $_SERVER['QUERY_STRING'] : '';
    }
    return $rest;
}

// The codes this resolver serves, the same set that kurz accepts: 1 to 64 characters of
// A-Z a-z 0-9 . _ ~ -, no "." first, no "..", not "index.php" and nothing that starts with
// "config.php" (the names of this folder's own files).
function kurz_code_allowed($code)
{
    return preg_match('/^[A-Za-z0-9_~-][A-Za-z0-9._~-]{0,63}$/D', $code) === 1
        && strpos($code, '..') === false && $code !== 'index.php'
        && strncmp($code, 'config.php', 10) !== 0;
}

// The code of the request when the resolver serves it, otherwise null.
function kurz_code($raw)
{
    $code = rawurldecode($raw);
    return kurz_code_allowed($code) ? $code : null;
}

// ---------------------------------------------------------------------------------------
// The link.

// A target is an absolute http: or https: link with a host, or a path on this server (exactly
// one leading "/"): never javascript:, data:, file: and the like, nor //host or a path relative
// to the short link. Blanks, control characters and backslashes are refused anywhere, since
// browsers drop or reinterpret them ("/\host" would be another server).
function kurz_safe_target($link)
{
    if (preg_match('/[\x00-\x20\x7F\\\\]/', $link)) {
        return false;
    }
    if ($link !== '' && $link[0] === '/') {
        return !isset($link[1]) || $link[1] !== '/';
    }
    if (!preg_match('~^https?://([^/?#]*)~i', $link, $match)) {
        return false;
    }
    return preg_replace('/^.*@|:[0-9]*$/', '', $match[1]) !== '';
}

// The link as a Location value, or null when it is no safe target. Bytes outside ASCII are
// sent percent-encoded as UTF-8; a table without byte-order mark is in Windows-1252. As kurz
// refuses them, C1 controls and the Unicode line separators are refused, and a Location longer
// than KURZ_MAX_LOCATION_BYTES.
function kurz_location($link)
{
    if (!is_string($link) || !kurz_safe_target($link)) {
        return null;
    }
    if (!preg_match('//u', $link)) {
        require_once __DIR__ . '/kurz-cache.php';
        $link = kurz_cp1252_to_utf8($link);
    }
    if (preg_match('/\xC2[\x80-\x9F]|\xE2\x80[\xA8\xA9]/', $link)) {
        return null;
    }
    $location = preg_replace_callback('/[\x80-\xFF]/', function ($m) {
        return sprintf('%%%02X', ord($m[0]));
    }, $link);
    return strlen($location) <= KURZ_MAX_LOCATION_BYTES ? $location : null;
}

// ---------------------------------------------------------------------------------------
// The table itself.

function kurz_table_path()
{
    return __DIR__ . '/config.php';
}

// What identifies one version of the table: kurz uploads a whole new file, which changes its
// size and modification time (and, when it is renamed into place, its inode).
function kurz_stat_key($stat)
{
    return $stat['mtime'] . '-' . $stat['size'] . '-' . $stat['ino'];
}

// A table written within the last second (or with a time ahead of the clock) may be written
// again within the same second of its time, with the same size and a freed inode reused, so
// its stat does not tell the versions apart: kurz-cache.php finds its cache by its content too.
// The margin of a second covers file times that lag the clock.
function kurz_table_is_young($stat)
{
    return time() - $stat['mtime'] < 2;
}

// ---------------------------------------------------------------------------------------
// The cache (see kurz-cache.php), as far as a click needs it.

function kurz_cache_path($name)
{
    return __DIR__ . '/' . KURZ_CACHE . '/' . $name;
}

// Enough shards for about KURZ_ENTRIES_PER_SHARD entries each.
function kurz_shard_bits($tableSize)
{
    $bits = 0;
    $entries = $tableSize / KURZ_BYTES_PER_ENTRY;
    while ($bits < KURZ_MAX_SHARD_BITS && (KURZ_ENTRIES_PER_SHARD << $bits) < $entries) {
        $bits++;
    }
    return $bits;
}

// The cache that belongs to the table with this stat: array(key, generation, bits).
function kurz_cache_for($stat)
{
    $key = kurz_stat_key($stat);
    $bits = kurz_shard_bits($stat['size']);
    return array('key' => $key, 'generation' => 'g-' . substr(md5($key . '/' . $bits), 0, 16),
        'bits' => $bits);
}

function kurz_shard_name($code, $bits)
{
    return dechex(crc32($code) & ((1 << $bits) - 1)) . '.php';
}

// The link of code by the cache: a string, null when the code is not there, false when the
// cache is not there (not built yet, or just replaced).
function kurz_cache_find($cache, $code)
{
    $name = $cache['generation'] . '/' . kurz_shard_name($code, $cache['bits']);
    $shard = @file_get_contents(kurz_cache_path($name));
    if ($shard === false) {
        return false;
    }
    // The newest entry of a code wins, as it does when PHP runs the table.
    $needle = "\n" . $code . "\t";
    $at = strrpos($shard, $needle);
    if ($at === false) {
        return null;
    }
    $start = $at + strlen($needle);
    return substr($shard, $start, strpos($shard, "\n", $start) - $start);
}

// ---------------------------------------------------------------------------------------

$code = kurz_code(kurz_raw_code());
if ($code === null) {
    kurz_not_found();
}
$stat = @stat(kurz_table_path());
$young = $stat === false || kurz_table_is_young($stat);
$link = $young ? false : kurz_cache_find(kurz_cache_for($stat), $code);
if ($link === false) {
    // No cache for this table yet, a table just written, or no table: build the cache, or use
    // an older one, or the whole table.
    require_once __DIR__ . '/kurz-cache.php';
    try {
        $link = kurz_lookup($code);
    } catch (KurzTableError $error) {
        error_log('kurz: ' . $error->getMessage());
        kurz_server_error();
    }
}
$location = $link === null ? null : kurz_location($link);
if ($location === null) {
    kurz_not_found();
}
kurz_redirect($location);
