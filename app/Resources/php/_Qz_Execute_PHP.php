<?php
// Runs before every script the program asks for: calls the function it names with the arguments
// it sends as a JSON array (values, never code), and answers the result in a header, Base64.
if (defined('QZ_EXECUTE_PHP')) {
    return;
}
define('QZ_EXECUTE_PHP', true);
// The script's output waits, so that the result and error headers can still follow it.
ob_start();

$qz_report = function ($message, $code, $file, $line) {
    static $count = 0;
    $count++;
    $suffix = $count > 1 ? '-' . $count : '';
    $one = function ($text) { return str_replace(array("\r", "\n"), ' ', (string)$text); };
    header('X-QzPHP-Error-Message' . $suffix . ': ' . $one($message), false);
    header('X-QzPHP-Error-Code' . $suffix . ': ' . $one($code), false);
    header('X-QzPHP-Error-File' . $suffix . ': ' . $one($file), false);
    header('X-QzPHP-Error-Line' . $suffix . ': ' . $one($line), false);
};
set_error_handler(function ($severity, $message, $file, $line) use ($qz_report) {
    $qz_report($message, $severity, $file, $line);
    return true;
});
set_exception_handler(function ($e) use ($qz_report) {
    $qz_report($e->getMessage(), $e->getCode(), $e->getFile(), $e->getLine());
});

$qz_script = isset($_SERVER['_Qz_ScriptPath']) ? $_SERVER['_Qz_ScriptPath'] : '';
$qz_function = isset($_SERVER['_Qz_FunctionName']) ? $_SERVER['_Qz_FunctionName'] : '';
$qz_params = isset($_SERVER['_Qz_FunctionParams']) ? $_SERVER['_Qz_FunctionParams'] : '';
$qz_arguments = array();
if ($qz_params !== '') {
    $qz_arguments = json_decode($qz_params, true);
    if (!is_array($qz_arguments)) {
        $qz_report('The arguments are not a JSON array', 0, __FILE__, __LINE__);
        exit;
    }
}
if ($qz_script !== '' && $qz_script !== 'php_command') {
    require_once $qz_script;
}
if ($qz_function !== '') {
    if (!is_callable($qz_function)) {
        $qz_report('Call to undefined function ' . $qz_function, 0, __FILE__, __LINE__);
        exit;
    }
    $qz_result = call_user_func_array($qz_function, array_values($qz_arguments));
    if (is_array($qz_result) || is_object($qz_result)) {
        $qz_text = json_encode($qz_result);
    } elseif (is_bool($qz_result)) {
        $qz_text = $qz_result ? 'true' : 'false';
    } else {
        $qz_text = (string)$qz_result;
    }
    header('X-Qz-FunctionResult: ' . base64_encode($qz_text));
}
exit;
