<?php
// Router for PHP's built-in web server in the kurz demo: every request goes to the resolver
// index.php of the demo web space, so that no file of the web space (config.php above all) is
// ever sent as it is. php -S -t <web space> scripts/demo/router.php
$_SERVER['SCRIPT_NAME'] = '/index.php';
$_SERVER['SCRIPT_FILENAME'] = $_SERVER['DOCUMENT_ROOT'] . '/index.php';
require $_SERVER['DOCUMENT_ROOT'] . '/index.php';
