<?php
$conf = array();
?>
