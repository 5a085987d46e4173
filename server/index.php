<?php
// kurz resolver: answers a short link <base address><code> with a redirect to the link that
// config.php (the link table written by kurz) holds for that code, and with 404 otherwise.
//
// Upload this file together with config.php and .htaccess into the folder that the base
// address names. Without mod_rewrite, use "https://example.com/k/?" as the base address.
//
// The code is data only: it is checked against a short list of characters before anything
// else happens, it never names a file, and it is never evaluated.

// 302 (temporary, the default) or 301 (permanent: browsers remember it for good).
const KURZ_REDIRECT_STATUS = 302;

// The characters a short code may hold.
const KURZ_CODE_PATTERN = '/^[A-Za-z0-9._~-]{1,64}$/D';

function kurz_not_found()
{
    http_response_code(404);
    header('Content-Type: text/plain; charset=utf-8');
    header('Cache-Control: no-store');
    echo "404 - Diesen Kurzlink gibt es nicht.\n";
    exit;
}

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

// The code when it is made only of allowed characters and holds no "..", otherwise null.
function kurz_code($raw)
{
    $code = rawurldecode($raw);
    if (!preg_match(KURZ_CODE_PATTERN, $code) || strpos($code, '..') !== false) {
        return null;
    }
    return $code;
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

// The link as a Location value, or null when it is empty or holds a control character.
// Bytes outside ASCII are sent percent-encoded as UTF-8.
function kurz_location($link)
{
    if (!is_string($link) || $link === '' || preg_match('/[\x00-\x1F\x7F]/', $link)) {
        return null;
    }
    if (!preg_match('//u', $link)) {
        $link = kurz_cp1252_to_utf8($link);
    }
    return preg_replace_callback('/[\x80-\xFF]/', function ($m) {
        return sprintf('%%%02X', ord($m[0]));
    }, $link);
}

// The link table. Whatever it prints (a byte-order mark, line breaks) is thrown away.
function kurz_table()
{
    $conf = array();
    ob_start();
    include __DIR__ . '/config.php';
    ob_end_clean();
    return is_array($conf) ? $conf : array();
}

$code = kurz_code(kurz_raw_code());
if ($code === null) {
    kurz_not_found();
}
$conf = kurz_table();
$location = array_key_exists($code, $conf) ? kurz_location($conf[$code]) : null;
if ($location === null) {
    kurz_not_found();
}
header('Cache-Control: no-store');
header('Location: ' . $location, true, KURZ_REDIRECT_STATUS);
